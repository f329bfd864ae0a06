#pragma once

#include <string>
#include <string_view>

namespace norvash::demo {

// The demo server's log: whole lines, written through the engine's Log, guarded by a lock
// because the asset server answers requests on a thread of its own. Game-server developers
// read it to see every report that a client sent; the end-to-end tests read it too.
class ServerLog {
public:
    // "-" writes to standard error; false when the file cannot be opened.
    static bool Open(const std::string& path);
    // Whether lines are kept at all: callers ask before building a line on a busy path.
    static bool Enabled();
    static void Info(std::string_view line);
    static void Error(std::string_view line);
};

} // namespace norvash::demo
