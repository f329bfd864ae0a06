/*
 * Passes lines to the engine's Log under one process-wide mutex, and switches logging on once its
 * file has been set.
 */
#include "tools/demo-server/ServerLog.h"

#include "engine/core/Log.h"

#include <mutex>

namespace norvash::demo {

namespace {
std::mutex& LogLock()
{
    // Created on first use, which the language makes thread-safe, so no start-up order matters.
    static std::mutex lock;
    return lock;
}
} // namespace

bool ServerLog::Open(const std::string& path)
{
    std::lock_guard guard(LogLock());
    if (!Log::SetFile(path))
        return false;
    Log::SetEnabled(true);
    return true;
}

bool ServerLog::Enabled()
{
    return Log::IsEnabled();
}

void ServerLog::Info(std::string_view line)
{
    std::lock_guard guard(LogLock());
    Log::Info(line);
}

void ServerLog::Error(std::string_view line)
{
    std::lock_guard guard(LogLock());
    Log::Error(line);
}

} // namespace norvash::demo
