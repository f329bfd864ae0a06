#pragma once

#include <chrono>
#include <string>

namespace norvash {

// One notification to post on a channel at its fire time (now or earlier: at once).
struct LocalNotification {
    std::string title;
    std::string text;
    std::chrono::system_clock::time_point fireTime;
    std::string channelId;

    bool operator==(const LocalNotification&) const = default;
};

} // namespace norvash
