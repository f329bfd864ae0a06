#include "tests/support/GamePeer.h"

namespace norvash::test {

void GamePeer::Send(OutPacket packet)
{
    auto& bytes = packet.GetBuffer();
    size_t payload = bytes.size() - 4;
    bytes[2] = static_cast<uint8_t>(payload & 0xff);
    bytes[3] = static_cast<uint8_t>(payload >> 8);
    peer_.Send(std::span<const uint8_t>(bytes));
}

std::optional<GamePeer::Frame> GamePeer::Poll()
{
    if (peer_.IsOpen()) {
        auto more = peer_.ReceiveAvailable();
        pending_.insert(pending_.end(), more.begin(), more.end());
    }
    if (pending_.size() < 4)
        return std::nullopt;
    size_t length = 4 + (pending_[2] | (pending_[3] << 8));
    if (pending_.size() < length)
        return std::nullopt;
    Frame f;
    f.type = pending_[1];
    f.frame.assign(pending_.begin(), pending_.begin() + static_cast<long>(length));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(length));
    return f;
}

std::vector<GamePeer::Frame> GamePeer::PollAll()
{
    std::vector<Frame> frames;
    while (auto f = Poll())
        frames.push_back(std::move(*f));
    return frames;
}

} // namespace norvash::test
