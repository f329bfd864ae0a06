#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace norvash {

// Replaces a whole file so that a crash, a kill or a power cut at any moment leaves either the
// old file or the new one, never a mix: the bytes go to a temporary file beside it, which is
// synced and then renamed over the old file, and the folder is synced so the rename itself lasts.
class AtomicFile {
public:
    // Writes contents to path, creating its folder when missing. Returns the reason on failure;
    // the old file is then untouched.
    static std::optional<std::string> Write(const std::filesystem::path& path, std::string_view contents);

    // Removes the temporary files of path that a killed process left behind. A temporary file
    // names the process writing it, so those of a process still running are left alone.
    static void RemoveStale(const std::filesystem::path& path);

    // The temporary file that the process pid writes for path.
    static std::filesystem::path TemporaryPath(const std::filesystem::path& path, long pid);
};

} // namespace norvash
