#pragma once

#include <string>
#include <vector>

namespace norvash {

// A channel of local notifications, with the settings a phone shows the user. On the desktop a
// channel becomes the notification's category, and its importance its urgency.
struct NotificationChannel {
    // The levels of importance, as the phone's notification service numbers them.
    static constexpr int importanceLow = 2;
    static constexpr int importanceDefault = 3;
    static constexpr int importanceHigh = 4;

    std::string id {};
    std::string name {};
    std::string description {};
    int importance = importanceDefault;
    bool canBypassDnd = false;
    bool canShowBadge = false;
    bool enableLights = false;
    bool enableVibration = false;
    std::vector<long long> vibrationPattern {};
    // 0: private (the lock screen hides the text).
    int lockScreenVisibility = 0;

    bool operator==(const NotificationChannel&) const = default;
};

} // namespace norvash
