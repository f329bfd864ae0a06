/*
 * Serves every client from one poll() loop over non-blocking sockets. PollAll lays the sockets of
 * all servers out in one array, each server's listener first and then its links in order, and
 * AfterPoll relies on that layout to match events to links by position. A step then runs in a
 * fixed order: the world's time moves, clients are accepted and read, the lobby ticks, output is
 * flushed and closed links go. The ticks run even when no socket was ready, so rounds and walks
 * keep time on a quiet server.
 */
#include "tools/demo-server/GameServer.h"

#include "tools/demo-server/DemoSession.h"
#include "tools/demo-server/ServerLog.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace norvash::demo {

namespace {

// Reads errno, so it has to be called right after the failed call, before another system call can
// overwrite it.
std::runtime_error SocketError(const std::string& what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// The address the client reached this server through: where it finds the other room and the
// asset server too, also when the server listens on every interface (0.0.0.0).
std::string LocalAddress(int fd, const std::string& fallback)
{
    sockaddr_in local {};
    socklen_t len = sizeof local;
    char text[INET_ADDRSTRLEN] = {};
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0
        || !::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text))
        return fallback;
    return text;
}

} // namespace

GameServer::GameServer(Options o)
    : options(std::move(o))
{
    // The default clock counts from construction, so two servers' clocks differ; PollAll therefore
    // compares each server's due times with that server's own Now().
    if (!options.clock) {
        auto start = std::chrono::steady_clock::now();
        options.clock
            = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    }
    std::string where = options.host + ":" + std::to_string(options.port);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(options.port);
    if (::inet_pton(AF_INET, options.host.c_str(), &addr.sin_addr) != 1)
        throw std::runtime_error("game server address " + options.host + " is not an IPv4 address");
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0)
        throw SocketError("socket");
    // Lets a restarted server bind its port again while connections of the previous run are still
    // in TIME_WAIT.
    int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 64) != 0) {
        // The error is built before close(), which may change errno. The socket is closed by hand
        // because a constructor that throws never runs its destructor.
        auto error = SocketError("cannot listen on " + where);
        ::close(listener);
        throw error;
    }
    // With port 0 the kernel has picked the port by now; reading the address back is how Port()
    // learns it.
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    // Without this the round would start at time 0, and on a clock that already reads 5000 it
    // would count as over at the first tick.
    lobby.SetClock(Now());
}

GameServer::~GameServer()
{
    // Sessions leave the lobby and the world as their links go, before those themselves.
    links.clear();
    if (listener >= 0)
        ::close(listener);
}

double GameServer::Now() const
{
    return options.clock();
}

// Takes every waiting connection in one go, until the non-blocking listener has no more. An
// interrupted or aborted accept also ends the loop quietly: connections still waiting make the
// next poll() report the listener again.
void GameServer::Accept()
{
    for (;;) {
        sockaddr_in from {};
        socklen_t len = sizeof from;
        int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&from), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
                ServerLog::Error(std::string("accept failed: ") + std::strerror(errno));
            return;
        }
        // Turns off Nagle's algorithm, so that small messages go out without waiting for earlier
        // ones to be acknowledged.
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        Endpoint remote { ntohl(from.sin_addr.s_addr), ntohs(from.sin_port) };
        // The session is handed a reference to its link. The link lives on the heap, so its
        // address stays the same when the vector grows or drops entries.
        auto link = std::make_unique<ClientLink>(fd, nextId++, remote);
        link->SetSession(std::make_unique<DemoSession>(
            link->Id(), *link, lobby, world, options.room, LocalAddress(fd, options.host)));
        ServerLog::Info("Connect " + std::to_string(link->Id()) + " " + remote.ToString());
        links.push_back(std::move(link));
    }
}

void GameServer::AddPollFds(std::vector<pollfd>& fds) const
{
    fds.push_back({ listener, POLLIN, 0 });
    // POLLOUT is asked for only while a link has something to write; an idle socket is nearly
    // always writable and would make poll() return at once, over and over.
    for (const auto& link : links)
        fds.push_back({ link->Fd(), static_cast<short>(POLLIN | (link->WantsWrite() ? POLLOUT : 0)), 0 });
}

void GameServer::Poll(std::chrono::milliseconds timeout)
{
    GameServer* self = this;
    PollAll({ &self, 1 }, timeout);
}

void GameServer::PollAll(std::span<GameServer* const> servers, std::chrono::milliseconds timeout)
{
    std::vector<pollfd> fds;
    std::vector<size_t> firsts;
    auto wait = timeout;
    for (GameServer* server : servers) {
        firsts.push_back(fds.size());
        server->AddPollFds(fds);
        // Seconds until this server's lobby or world needs a tick. The wait is cut to the nearest
        // one, rounded up so that poll() does not wake just too early: 0.0372 s becomes 37 + 1 =
        // 38 ms.
        double due = std::min(server->lobby.NextDue(), server->world.NextDue()) - server->Now();
        if (due < 0)
            wait = std::chrono::milliseconds(0);
        else if (due * 1000 < static_cast<double>(wait.count()))
            wait = std::chrono::milliseconds(static_cast<long>(due * 1000) + 1);
    }
    // The closing entry gives the last slice its end. Two servers with 2 and 0 links give 0, 3, 4,
    // thus slices of 3 and 1 sockets.
    firsts.push_back(fds.size());
    int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    if (ready < 0 && errno != EINTR)
        ServerLog::Error(std::string("poll failed: ") + std::strerror(errno));
    for (size_t i = 0; i < servers.size(); ++i)
        servers[i]->AfterPoll(std::span<const pollfd>(fds).subspan(firsts[i], firsts[i + 1] - firsts[i]), ready > 0);
}

void GameServer::AfterPoll(std::span<const pollfd> fds, bool ready)
{
    // Walks that are over end, and walkers' cameras move, before what arrived is handled at
    // the same time.
    world.Tick(Now());
    if (ready) {
        // Links accepted below were not polled; they are read in the next step.
        size_t polled = fds.size() - 1;
        if (fds[0].revents & POLLIN)
            Accept();
        // fds[i + 1] belongs to links[i]. This holds because Accept only appends and nothing is
        // erased until the end of the step.
        for (size_t i = 0; i < polled; ++i) {
            short events = fds[i + 1].revents;
            // poll() reports hang-ups and errors without being asked, and they go to Receive like
            // data. POLLOUT needs no test: it has done its work by ending the wait, as every link
            // is flushed below.
            if (events & (POLLIN | POLLHUP | POLLERR))
                links[i]->Receive();
        }
    }
    lobby.Tick(Now());
    for (auto& link : links)
        link->Flush();
    // Dropping a link destroys its session too, so it waits until the loops over links and lobby
    // members are done.
    std::erase_if(links, [](const auto& link) { return link->IsClosed(); });
}

void GameServer::Run(const std::atomic<bool>& stop)
{
    while (!stop.load())
        Poll(std::chrono::milliseconds(100));
}

void GameServer::RunAll(std::span<GameServer* const> servers, const std::atomic<bool>& stop)
{
    while (!stop.load())
        PollAll(servers, std::chrono::milliseconds(100));
}

} // namespace norvash::demo
