#include "engine/services/DataFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace norvash {

namespace {

std::optional<std::filesystem::path> AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    // Relative values are invalid for these variables and are ignored, as the XDG rules say.
    if (!value || value[0] != '/')
        return std::nullopt;
    return std::filesystem::path(value);
}

std::filesystem::path HomeFolder()
{
    if (auto home = AbsoluteEnv("HOME"))
        return *home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return entry->pw_dir;
    return std::filesystem::current_path();
}

} // namespace

std::filesystem::path DataFolder::Path()
{
    if (override_)
        return *override_;
    if (auto config = AbsoluteEnv("XDG_CONFIG_HOME"))
        return *config / "norvash";
    return HomeFolder() / ".config" / "norvash";
}

} // namespace norvash
