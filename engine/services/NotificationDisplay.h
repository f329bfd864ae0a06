#pragma once

#include <optional>
#include <string>

namespace norvash {

struct NotificationChannel;

// What shows a notification on the screen at once (libnotify on the desktop). It may block
// (a D-Bus round trip) and logs nothing itself, so that it can run off the frame thread.
class NotificationDisplay {
public:
    virtual ~NotificationDisplay() = default;
    // None when it was shown, else why it could not be.
    virtual std::optional<std::string> Show(
        const NotificationChannel& channel, const std::string& title, const std::string& text)
        = 0;
};

} // namespace norvash
