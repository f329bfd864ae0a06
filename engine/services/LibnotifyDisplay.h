#pragma once

#include "engine/services/NotificationDisplay.h"

namespace norvash {

// Shows notifications through libnotify, on the session bus's notification service. The
// application name is the client's; the channel's id is the category. Without a session bus or
// a notification service the call logs the reason at error level and returns.
class LibnotifyDisplay final : public NotificationDisplay {
public:
    explicit LibnotifyDisplay(std::string applicationName = "Norvash");
    bool Show(const NotificationChannel& channel, const std::string& title, const std::string& text) override;

private:
    std::string applicationName_;
};

} // namespace norvash
