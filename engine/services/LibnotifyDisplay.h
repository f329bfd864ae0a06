#pragma once

#include "engine/services/NotificationDisplay.h"

#include <vector>

namespace norvash {

// Shows notifications through libnotify, on the session bus's notification service. The
// application name is the client's; the channel's id is the category. Without a session bus or
// a notification service the call returns the reason. One thread at a time may use it.
//
// libnotify is opened at run time, at the first notification shown (which runs on the service
// worker), and not linked: the client starts without it and GLib's object system. When it
// cannot be opened each Show returns that reason, as it does without a notification service.
class LibnotifyDisplay final : public NotificationDisplay {
public:
    explicit LibnotifyDisplay(std::string applicationName = "Norvash");
    std::optional<std::string> Show(
        const NotificationChannel& channel, const std::string& title, const std::string& text) override;

    // The names the loader tries, first found first (a file name or a path); the next Show
    // opens the library again with them. The default is the library this client was built
    // against.
    static void SetLibraryNames(std::vector<std::string> names);
    static std::vector<std::string> DefaultLibraryNames();
    // Whether a Show has opened the library (since the last SetLibraryNames).
    static bool LibraryOpened();

private:
    std::string applicationName_;
};

} // namespace norvash
