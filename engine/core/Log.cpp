#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace norvash {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f && f != stderr)
            std::fclose(f);
    }
};

std::unique_ptr<std::FILE, FileCloser>& LogFile()
{
    static std::unique_ptr<std::FILE, FileCloser> file;
    return file;
}

void WriteLine(std::FILE* out, LogLevel level, std::string_view line)
{
    if (level == LogLevel::Error)
        std::fputs("error: ", out);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

// Lines come from the frame thread and, rarely, from a worker (a library that cannot be opened
// on a decode worker): one line is written at a time. Recursive, so that a sink may log.
std::recursive_mutex& SinkMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

Log::Sink& CurrentSink()
{
    static Log::Sink sink = [](LogLevel level, std::string_view line) { WriteLine(stderr, level, line); };
    return sink;
}

// A line as it is written: control characters, which a name or text from the server may hold,
// become escapes (\n, \r, \t, \xNN), so that every call writes exactly one line and no line
// can be forged. Lines without them, nearly all, are passed on without a copy.
void Write(LogLevel level, std::string_view line)
{
    std::lock_guard lock(SinkMutex());
    auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; };
    if (std::none_of(line.begin(), line.end(), control)) {
        CurrentSink()(level, line);
        return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(line.size() + 16);
    for (char c : line) {
        if (!control(c)) {
            escaped += c;
            continue;
        }
        escaped += '\\';
        switch (c) {
        case '\n':
            escaped += 'n';
            break;
        case '\r':
            escaped += 'r';
            break;
        case '\t':
            escaped += 't';
            break;
        default:
            escaped += 'x';
            escaped += kHex[static_cast<unsigned char>(c) >> 4];
            escaped += kHex[static_cast<unsigned char>(c) & 15];
        }
    }
    CurrentSink()(level, escaped);
}

} // namespace

void Log::SetSink(Sink sink)
{
    std::lock_guard lock(SinkMutex());
    CurrentSink() = std::move(sink);
}

bool Log::SetFile(const std::string& path)
{
    std::FILE* out = stderr;
    if (path != "-") {
        out = std::fopen(path.c_str(), "w");
        if (!out)
            return false;
    }
    std::lock_guard lock(SinkMutex());
    LogFile().reset(out);
    SetSink([out](LogLevel level, std::string_view line) { WriteLine(out, level, line); });
    return true;
}

void Log::Info(std::string_view line)
{
    if (enabled_)
        Write(LogLevel::Info, line);
}

void Log::Error(std::string_view line)
{
    if (enabled_)
        Write(LogLevel::Error, line);
}

} // namespace norvash
