#include "engine/core/Log.h"

#include <cstdio>
#include <memory>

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

Log::Sink& CurrentSink()
{
    static Log::Sink sink = [](LogLevel level, std::string_view line) { WriteLine(stderr, level, line); };
    return sink;
}

} // namespace

void Log::SetSink(Sink sink)
{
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
    LogFile().reset(out);
    SetSink([out](LogLevel level, std::string_view line) { WriteLine(out, level, line); });
    return true;
}

void Log::Info(std::string_view line)
{
    if (enabled_)
        CurrentSink()(LogLevel::Info, line);
}

void Log::Error(std::string_view line)
{
    if (enabled_)
        CurrentSink()(LogLevel::Error, line);
}

} // namespace norvash
