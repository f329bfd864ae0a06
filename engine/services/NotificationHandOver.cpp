/*
 * Passes waiting notifications to a detached process that outlives the client. AtExit takes them
 * from the desktop service, Encode turns them into JSON, and Launch starts the same program and
 * writes the JSON to its standard input through a socket pair. In that process Deliver reads to
 * the end of the input, so the writer must close its end, then decodes, sorts by fire time and
 * sleeps until each is due. Encode and Decode must agree on the field names.
 */
#include "engine/services/NotificationHandOver.h"

#include "engine/core/Log.h"
#include "engine/services/NotificationDisplay.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace norvash {

namespace {

using Clock = std::chrono::system_clock;

int64_t MillisecondsOf(Clock::time_point t)
{
    // Fractions of a millisecond are cut off: 1.2345 s after the epoch gives 1234, so such a time
    // comes back slightly earlier.
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// Closes every descriptor above standard error, in a child between fork and exec (where only
// async-signal-safe calls may be made).
void CloseInheritedFiles()
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) == 0)
        return;
#endif
    // Without close_range each number is closed in turn; the limit may be unknown (-1) or huge, so
    // the loop stops at 65535.
    long most = ::sysconf(_SC_OPEN_MAX);
    if (most < 0 || most > 65536)
        most = 65536;
    for (int fd = 3; fd < most; ++fd)
        ::close(fd);
}

// Sends all of data, since one send may take only part of it: if 4 of 10 bytes go, the next turn
// sends the other 6. MSG_NOSIGNAL turns a closed reader into an EPIPE error instead of a signal.
// On failure errno holds the reason, which Launch reads.
bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

std::string NotificationHandOver::Encode(const std::vector<DueNotification>& notifications)
{
    nlohmann::json list = nlohmann::json::array();
    for (const DueNotification& n : notifications) {
        list.push_back({
            { "channel", n.channel.id },
            { "channelName", n.channel.name },
            { "importance", n.channel.importance },
            { "title", n.title },
            { "text", n.text },
            { "fireTime", MillisecondsOf(n.fireTime) },
        });
    }
    // Text from the game server might not be UTF-8; its bad bytes travel as U+FFFD.
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// All or nothing: input that is not a JSON array, or one item with a missing or mistyped required
// field, gives none. Only channelName and importance may be absent. An empty array is valid and
// gives an empty list.
std::optional<std::vector<DueNotification>> NotificationHandOver::Decode(std::string_view text)
{
    nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    if (list.is_discarded() || !list.is_array())
        return std::nullopt;
    std::vector<DueNotification> notifications;
    try {
        for (const auto& item : list) {
            DueNotification n;
            n.channel.id = item.at("channel").get<std::string>();
            n.channel.name = item.value("channelName", std::string());
            n.channel.importance = item.value("importance", NotificationChannel::importanceDefault);
            n.title = item.at("title").get<std::string>();
            n.text = item.at("text").get<std::string>();
            n.fireTime = Clock::time_point(std::chrono::milliseconds(item.at("fireTime").get<int64_t>()));
            notifications.push_back(std::move(n));
        }
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    return notifications;
}

std::optional<std::string> NotificationHandOver::Launch(
    const std::string& program, const std::vector<std::string>& args, std::string_view input)
{
    // Everything the children need is made before fork: after it, only async-signal-safe calls.
    std::vector<std::string> words { program };
    words.insert(words.end(), args.begin(), args.end());
    // argv points into the strings of words, so words must not change from here on.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0)
        return std::string("cannot open /dev/null: ") + std::strerror(errno);
    // A socket rather than a pipe, so that a process that ends before reading its input cannot
    // end this one with SIGPIPE.
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        // Saved first, because close may overwrite errno.
        int error = errno;
        ::close(nothing);
        return std::string("cannot make a socket pair: ") + std::strerror(error);
    }

    pid_t child = ::fork();
    if (child < 0) {
        int error = errno;
        ::close(nothing);
        ::close(ends[0]);
        ::close(ends[1]);
        return std::string("cannot start a process: ") + std::strerror(error);
    }
    if (child == 0) {
        // A session of its own, then a grandchild that init adopts once this child ends, so
        // that nothing waits for it and no terminal's hang-up reaches it.
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        ::dup2(ends[1], STDIN_FILENO);
        ::dup2(nothing, STDOUT_FILENO);
        ::dup2(nothing, STDERR_FILENO);
        // The copies made by dup2 stay open across exec; the client's end of the socket must not,
        // or the reader would never see the end of its input.
        CloseInheritedFiles();
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(nothing);
    ::close(ends[1]);
    int status = 0;
    // The child exits right after the second fork, so this wait is short and leaves no zombie;
    // status 0 means the grandchild was forked.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ::close(ends[0]);
        return "the process could not be started";
    }
    bool written = WriteAll(ends[0], input);
    int error = errno;
    ::close(ends[0]);
    if (!written)
        return std::string("cannot hand over: ") + std::strerror(error);
    return std::nullopt;
}

int NotificationHandOver::Deliver(std::istream& input, NotificationDisplay& display)
{
    std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    std::optional<std::vector<DueNotification>> notifications = Decode(text);
    if (!notifications)
        return 2;
    // Equal fire times keep their order in the input. A time already past causes no delay, as
    // sleep_until then returns at once.
    std::stable_sort(notifications->begin(), notifications->end(),
        [](const DueNotification& a, const DueNotification& b) { return a.fireTime < b.fireTime; });
    for (const DueNotification& n : *notifications) {
        std::this_thread::sleep_until(n.fireTime);
        // Nobody is left to tell when one cannot be shown.
        display.Show(n.channel, n.title, n.text);
    }
    return 0;
}

void NotificationHandOver::AtExit()
{
    DesktopNotificationService* service = DesktopNotificationService::DefaultIfMade();
    if (!service || service->PendingCount() == 0)
        return;
    std::vector<DueNotification> pending = service->TakePending();
    std::error_code ec;
    std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) {
        Log::Error("Notifications not handed over: " + ec.message());
        return;
    }
    // Launch returns a value only on failure, so the first branch is the error.
    if (auto failure = Launch(self, { modeFlag }, Encode(pending)))
        Log::Error("Notifications not handed over: " + *failure);
    else
        Log::Info("Notifications handed over " + std::to_string(pending.size()));
}

} // namespace norvash
