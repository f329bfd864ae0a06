#pragma once

#include "app/ClientOptions.h"

namespace norvash {

// Puts the client together from its command line: the log, the resources, the data folder,
// the server to connect to, the platform (window or headless), sound, the asset server, and the
// scene; then runs the frame loop until the application ends.
class ClientApp {
public:
    // The exit status: 0 when the client ended normally (quit routine, --exit-after, the window
    // closed), 1 with a message on standard error when it could not start, 2 for a --script
    // with a bad line, 4 when the script failed.
    static int Run(const ClientOptions& options, const char* argv0);
};

} // namespace norvash
