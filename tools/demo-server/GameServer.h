#pragma once

#include "tools/demo-server/ClientLink.h"
#include "tools/demo-server/Lobby.h"
#include "tools/demo-server/Room.h"
#include "tools/demo-server/World.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <poll.h>
#include <span>
#include <string>
#include <vector>

namespace norvash::demo {

// The demo's game server: one listening socket and every client's link, driven by one poll()
// loop on one thread, with no thread per client. Each client gets a DemoSession; the sessions
// of players who have logged in share one Lobby.
//
// Poll() is one step of the loop: it waits for readiness (at most the timeout, less when the
// lobby's clock has something due), accepts new clients, reads and dispatches what arrived,
// writes what is queued, advances the lobby and drops closed links. Run() repeats it until
// asked to stop. Tests drive Poll() themselves, with a clock of their own.
//
// The demo's rooms are game servers of their own, each with its port, lobby and world; one
// thread serves them all with PollAll() and RunAll(), one poll() over every socket of every
// room.
class GameServer {
public:
    struct Options {
        std::string host = "127.0.0.1";
        // 0 picks a free port; Port() tells which.
        uint16_t port = 20202;
        // Seconds on a monotonic clock; the steady clock when unset.
        std::function<double()> clock;
        // Which room this is and where the others are; SetRoom() changes it once the other
        // servers' ports are known.
        Room room;
    };

    // Binds and listens; throws std::runtime_error naming the address when it cannot.
    explicit GameServer(Options options);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    uint16_t Port() const { return port; }
    const std::string& Host() const { return options.host; }

    // Which room the clients who connect from now on are in, and where the others are.
    void SetRoom(const Room& room) { options.room = room; }
    const Room& GetRoom() const { return options.room; }

    void Poll(std::chrono::milliseconds timeout);
    // Polls until stop becomes true (checked at least every 100 ms).
    void Run(const std::atomic<bool>& stop);
    // One step, and the loop, of several servers on this one thread.
    static void PollAll(std::span<GameServer* const> servers, std::chrono::milliseconds timeout);
    static void RunAll(std::span<GameServer* const> servers, const std::atomic<bool>& stop);

    size_t ClientCount() const { return links.size(); }
    Lobby& GetLobby() { return lobby; }
    World& GetWorld() { return world; }

private:
    double Now() const;
    void Accept();
    // The sockets to wait for: the listener, then every link.
    void AddPollFds(std::vector<pollfd>& fds) const;
    // Everything after the wait; fds are the ones AddPollFds added, with their events.
    void AfterPoll(std::span<const pollfd> fds, bool ready);

    Options options;
    int listener = -1;
    uint16_t port = 0;
    uint32_t nextId = 1;
    Lobby lobby;
    World world;
    std::vector<std::unique_ptr<ClientLink>> links;
};

} // namespace norvash::demo
