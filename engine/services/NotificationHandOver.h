#pragma once

#include "engine/services/DesktopNotificationService.h"

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvash {

class NotificationDisplay;

// Notifications that are still waiting for their time when the client ends are not lost: as on
// a phone, where the system shows a scheduled notification after the app is gone, they are
// handed to a small process of their own. That process is the client's own program started in
// a hidden mode (modeFlag): it reads them from its standard input, waits until each is due,
// shows it, and ends when none is left. It runs in a session of its own, detached from the
// client and its terminal, with no file of the client's open.
class NotificationHandOver {
public:
    static constexpr const char* modeFlag = "--deliver-notifications";

    // At the end of a run: the default desktop service's waiting notifications to a process of
    // this program (/proc/self/exe) in the hidden mode. Nothing happens when none is waiting; a
    // failure is logged.
    static void AtExit();

    // Starts program with args as a detached process and writes input to its standard input.
    // Returns the reason on failure. It does not wait for the process, only for its start.
    static std::optional<std::string> Launch(
        const std::string& program, const std::vector<std::string>& args, std::string_view input);

    // The hidden mode: reads notifications from input, shows each through display at its fire
    // time (in the order they fall due), and returns the exit status once all are shown: 0, or
    // 2 when the input cannot be read.
    static int Deliver(std::istream& input, NotificationDisplay& display);

    // The form they travel in: a JSON array of their channels, texts and fire times.
    static std::string Encode(const std::vector<DueNotification>& notifications);
    static std::optional<std::vector<DueNotification>> Decode(std::string_view text);
};

} // namespace norvash
