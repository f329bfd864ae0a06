/*
 * Replaces files through a temporary neighbour and clears away neighbours whose writer has ended.
 * In Write the data is synced before the rename, so the final name cannot come to stand for bytes
 * that are not yet stored. The temporary name carries the process id, which RemoveStale reads back
 * to ask the system whether that process still exists.
 */
#include "engine/services/AtomicFile.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvash {

namespace {

std::string Reason(const char* what, const std::filesystem::path& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        // A write may take fewer bytes than offered, so the loop goes on with the rest; one
        // interrupted by a signal is retried.
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Syncs the folder so that a rename inside it survives a power cut. Some file systems refuse
// to sync a folder; the rename has happened anyway, so that is not a failure.
void SyncFolder(const std::filesystem::path& folder)
{
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

std::filesystem::path AtomicFile::TemporaryPath(const std::filesystem::path& path, long pid)
{
    std::filesystem::path temporary = path;
    // For "save.json" and process 42 this is "save.json.42.tmp". Staying in the same folder lets
    // rename replace the target in one step.
    temporary += "." + std::to_string(pid) + ".tmp";
    return temporary;
}

std::optional<std::string> AtomicFile::Write(const std::filesystem::path& path, std::string_view contents)
{
    std::filesystem::path folder = path.parent_path();
    std::error_code ec;
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    if (ec)
        return "cannot create " + folder.string() + ": " + ec.message();

    std::filesystem::path temporary = TemporaryPath(path, static_cast<long>(::getpid()));
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return Reason("cannot create", temporary, errno);
    if (!WriteAll(fd, contents) || ::fsync(fd) != 0) {
        // Saved first, since close and unlink may overwrite errno.
        int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return Reason("cannot write", temporary, error);
    }
    // Closing can still report a failed write, so the old file is not replaced until it succeeds.
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return Reason("cannot write", temporary, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return Reason("cannot replace", path, error);
    }
    SyncFolder(folder);
    return std::nullopt;
}

void AtomicFile::RemoveStale(const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    std::string prefix = path.filename().string() + ".";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        // The 4 is the length of ".tmp", and at least one character must remain between prefix and
        // ending.
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 || !name.ends_with(".tmp"))
            continue;
        std::string_view digits(name.data() + prefix.size(), name.size() - prefix.size() - 4);
        long pid = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0)
            continue;
        // Signal 0 only tests for the process. Just ESRCH proves it gone; a refusal for lack of
        // permission means it exists, so its file stays.
        if (pid != static_cast<long>(::getpid()) && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            std::filesystem::remove(entry.path(), ec);
    }
}

} // namespace norvash
