#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace norvash::e2e {

// A program run by a test, with its standard output and standard error going to files. The
// destructor ends it (SIGTERM, then SIGKILL if it does not go) so that no test leaves a
// process behind.
class ChildProcess {
public:
    ChildProcess(
        const std::vector<std::string>& argv, const std::filesystem::path& out, const std::filesystem::path& err);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit status, or none if it has not ended within timeout (-signal when killed).
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // SIGTERM, then waits for it.
    std::optional<int> Stop(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool Running();

private:
    pid_t pid = -1;
    std::optional<int> status;
};

// The whole text of a file, empty when it cannot be read.
std::string ReadText(const std::filesystem::path& file);
// The lines of a file.
std::vector<std::string> ReadLines(const std::filesystem::path& file);
// Waits until pred(text of the file) holds; false after timeout.
bool WaitForText(
    const std::filesystem::path& file, bool (*pred)(const std::string&), std::chrono::milliseconds timeout);
// A fresh empty folder under the system's temporary folder, named after the test.
std::filesystem::path TestFolder(const std::string& name);

} // namespace norvash::e2e
