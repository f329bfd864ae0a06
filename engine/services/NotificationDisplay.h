#pragma once

#include <string>

namespace norvash {

struct NotificationChannel;

// What shows a notification on the screen at once (libnotify on the desktop).
class NotificationDisplay {
public:
    virtual ~NotificationDisplay() = default;
    // False, with the reason logged at error level, when it could not be shown.
    virtual bool Show(const NotificationChannel& channel, const std::string& title, const std::string& text) = 0;
};

} // namespace norvash
