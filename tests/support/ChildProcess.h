#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace norvash::test {

// A program run by a test, with its standard output and standard error going to files (one
// file for both when err is the same path as out). The destructor ends it (SIGTERM, then
// SIGKILL if it does not go) so that no test leaves a process behind.
class ChildProcess {
public:
    // argv[0] is the program's path; the environment is the test's own.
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
// A program of this build, by its path inside the build folder (NORVASH_BUILD).
std::filesystem::path BuiltProgram(const std::filesystem::path& relative);
// The client executable, app/norvash.
std::filesystem::path ClientBinary();

} // namespace norvash::test
