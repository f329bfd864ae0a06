#pragma once

#include "engine/services/NotificationChannel.h"

#include <cstdint>
#include <string>

namespace norvash {

// Posts the system notifications the game server asks for, on the client's one channel.
class Notification {
public:
    static constexpr const char* channelId = "norvash_channel";
    static constexpr const char* permission = "android.permission.POST_NOTIFICATIONS";

    // Posts title and text time seconds from now: at once when time is 0 or below. The channel
    // is registered anew on every call, and the permission is asked for, without waiting for the
    // answer, when it has not been granted. Nothing is reported back.
    static void show(const std::string& title, const std::string& text, int32_t time);

    // The channel's settings.
    static NotificationChannel Channel();
};

} // namespace norvash
