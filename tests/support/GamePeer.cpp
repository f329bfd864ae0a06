/*
 * Speaks the framed protocol over a LoopbackPeer. Send seals a packet and writes its bytes; Poll
 * moves received bytes from the socket through the backlog into the reader, then cuts out a frame.
 */
#include "tests/support/GamePeer.h"

#include "net/FrameWriter.h"

#include <stdexcept>
#include <string>

namespace norvash::test {

void GamePeer::Send(OutPacket packet)
{
    FrameWriter::Seal(packet);
    peer_.Send(std::span<const uint8_t>(packet.GetBuffer()));
}

std::optional<GamePeer::Frame> GamePeer::Poll()
{
    // A closed socket is skipped, but bytes received earlier can still be cut into frames.
    if (peer_.IsOpen()) {
        auto more = peer_.ReceiveAvailable();
        backlog_.insert(backlog_.end(), more.begin(), more.end());
    }
    // The reader always has room for the longest frame, so whatever stays in the backlog comes
    // after a frame that is already complete.
    size_t taken = reader_.Append(backlog_);
    // Append reports how many bytes it took; just those leave the backlog, and the rest keep their
    // order for the next call.
    backlog_.erase(backlog_.begin(), backlog_.begin() + static_cast<long>(taken));
    std::optional<Frame> frame;
    auto result = reader_.Cut([&](InPacket& packet) {
        auto bytes = packet.GetReader().Bytes();
        // The bytes are copied, so the frame does not depend on the reader's storage.
        frame = Frame { packet.GetType(), { bytes.begin(), bytes.end() } };
        return false;
    });
    if (result == FrameReader::CutResult::BadMark)
        throw std::runtime_error("the client's frames are out of step: " + std::to_string(reader_.Buffered())
            + " bytes from a boundary without the frame mark");
    return frame;
}

std::vector<GamePeer::Frame> GamePeer::PollAll()
{
    std::vector<Frame> frames;
    while (auto f = Poll())
        frames.push_back(std::move(*f));
    return frames;
}

} // namespace norvash::test
