/*
 * Starts a program with fork and execv, sends its output to files, and polls for its end. Wait is
 * the one place that reaps the process and records its status; Stop, Running and the destructor go
 * through it. The free functions read those output files, wait for text to appear in them and find
 * built programs.
 */
#include "tests/support/ChildProcess.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace norvash::test {

namespace fs = std::filesystem;

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err)
{
    // The pointers refer to the strings in argv, and execv needs a null pointer after the last
    // one. The list is made before the fork, so the child does not have to allocate memory.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // A shared file is opened once and duplicated, so both streams use one file offset. Two
    // separate opens would write over each other from the start.
    const bool oneFile = err == out;
    pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    // The child leaves with _exit, which skips the test process's exit handlers and buffered
    // output. A failed open or exec shows up as status 127.
    if (pid == 0) {
        int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = oneFile ? o : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0)
            ::_exit(127);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    if (!Stop(std::chrono::seconds(5)) && pid > 0) {
        ::kill(pid, SIGKILL);
        // SIGKILL ends the process, but it still has to be waited for, or it would remain as a
        // zombie.
        Wait(std::chrono::seconds(5));
    }
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout)
{
    // A process can be reaped only once, so later calls answer from the saved status.
    if (status || pid <= 0)
        return status;
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int raw = 0;
        pid_t r = ::waitpid(pid, &raw, WNOHANG);
        if (r == pid) {
            // A normal exit with code 3 gives 3; an end by SIGTERM (15) gives -15.
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
            return status;
        }
        if (r < 0 || std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<int> ChildProcess::Stop(std::chrono::milliseconds timeout)
{
    // No signal goes out once the status is known, since the system may have given the pid to
    // another process.
    if (!status && pid > 0)
        ::kill(pid, SIGTERM);
    return Wait(timeout);
}

bool ChildProcess::Running()
{
    return !Wait(std::chrono::milliseconds(0));
}

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> ReadLines(const fs::path& file)
{
    std::vector<std::string> lines;
    std::istringstream in(ReadText(file));
    // A final newline does not add an empty line: "a\nb\n" gives two lines.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool WaitForText(const fs::path& file, bool (*pred)(const std::string&), std::chrono::milliseconds timeout)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    // The text is tested before the clock, so even a timeout of zero makes one check.
    while (!pred(ReadText(file))) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

fs::path BuiltProgram(const fs::path& relative)
{
    const char* build = std::getenv("NORVASH_BUILD");
    return fs::path(build ? build : ".") / relative;
}

fs::path ClientBinary()
{
    return BuiltProgram("app/norvash");
}

} // namespace norvash::test
