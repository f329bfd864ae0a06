#pragma once

#include "net/OutPacket.h"
#include "tests/support/LoopbackPeer.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace norvash::test {

// The game server's side of a client's link in a test: whole frames out and in.
class GamePeer {
public:
    struct Frame {
        uint8_t type = 0;
        std::vector<uint8_t> frame; // header included
    };

    explicit GamePeer(LoopbackPeer peer)
        : peer_(std::move(peer))
    { }

    void Send(OutPacket packet);
    // The next whole frame that has arrived, without waiting; none while it is incomplete.
    std::optional<Frame> Poll();
    // Every whole frame that has arrived so far.
    std::vector<Frame> PollAll();
    LoopbackPeer& Socket() { return peer_; }

private:
    LoopbackPeer peer_;
    std::vector<uint8_t> pending_;
};

} // namespace norvash::test
