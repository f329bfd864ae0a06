#pragma once

#include "engine/services/NotificationDisplay.h"

namespace norvash {

// Shows notifications through libnotify, on the session bus's notification service. The
// application name is the client's; the channel's id is the category. Without a session bus or
// a notification service the call returns the reason. One thread at a time may use it.
class LibnotifyDisplay final : public NotificationDisplay {
public:
    explicit LibnotifyDisplay(std::string applicationName = "Norvash");
    std::optional<std::string> Show(
        const NotificationChannel& channel, const std::string& title, const std::string& text) override;

private:
    std::string applicationName_;
};

} // namespace norvash
