#pragma once

#include "net/FrameReader.h"
#include "net/OutPacket.h"
#include "tests/support/LoopbackPeer.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace norvash::test {

// The game server's side of a client's link in a test: whole frames out and in, sealed and cut
// by the client's own frame classes. A frame boundary without the frame mark throws, so a
// client out of step fails the test rather than handing it garbage.
class GamePeer {
public:
    struct Frame {
        uint8_t type = 0;
        std::vector<uint8_t> frame; // header included
    };

    explicit GamePeer(LoopbackPeer peer)
        : peer_(std::move(peer))
    { }

    // Seals the packet (a payload too long for the length field throws ProtocolError) and sends it.
    void Send(OutPacket packet);
    // The next whole frame that has arrived, without waiting; none while it is incomplete.
    // Throws std::runtime_error when the stream has lost its frame marks.
    std::optional<Frame> Poll();
    // Every whole frame that has arrived so far.
    std::vector<Frame> PollAll();
    LoopbackPeer& Socket() { return peer_; }

private:
    LoopbackPeer peer_;
    FrameReader reader_;
    // Received bytes that did not fit the reader yet.
    std::vector<uint8_t> backlog_;
};

} // namespace norvash::test
