#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace norvash {

enum class LogLevel { Info, Error };

// The client's log: whole lines at an info or an error level. It is off by default and costs a
// single test per call while off, so callers that build a line from values should ask
// IsEnabled() first. A sink receives each line; the default sink writes to standard error with
// error-level lines prefixed by "error: ". Control characters in a line reach the sink as
// escapes (\n, \r, \t, \xNN), so every call is one line whatever the values in it hold.
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void SetEnabled(bool enabled) { enabled_ = enabled; }
    static bool IsEnabled() { return enabled_; }

    static void SetSink(Sink sink);
    // Writes lines to the file at path ("-" for standard error); false when it cannot be opened.
    static bool SetFile(const std::string& path);

    static void Info(std::string_view line);
    static void Error(std::string_view line);

private:
    static inline bool enabled_ = false;
};

} // namespace norvash
