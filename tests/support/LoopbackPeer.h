#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace norvash::test {

// One accepted connection of a LoopbackServer, driven from the test's own thread. Every wait
// is bounded; a socket call that fails throws std::runtime_error.
class LoopbackPeer {
public:
    LoopbackPeer() = default;
    explicit LoopbackPeer(int fd)
        : fd(fd)
    { }
    LoopbackPeer(LoopbackPeer&& other) noexcept
        : fd(other.fd)
    {
        other.fd = -1;
    }
    LoopbackPeer& operator=(LoopbackPeer&& other) noexcept;
    ~LoopbackPeer() { Close(); }

    // Sends all of bytes and waits until the other end's system has acknowledged them, so
    // that they are waiting in its receive queue when this returns (no sleeping in tests).
    void Send(std::span<const uint8_t> bytes, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void Send(std::string_view bytes) { Send({ reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() }); }
    void Send(std::initializer_list<uint8_t> bytes) { Send(std::span(bytes.begin(), bytes.size())); }
    // Waits for exactly count bytes; returns fewer when the timeout passes or the link closes.
    std::vector<uint8_t> Receive(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Everything that has arrived, without waiting.
    std::vector<uint8_t> ReceiveAvailable();
    // Bytes that have arrived and not been received.
    size_t Available() const;
    // True when the other end has closed the link (waits up to timeout for it).
    bool PeerClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    bool IsOpen() const { return fd >= 0; }
    void Close();
    int Handle() const { return fd; }

private:
    int fd = -1;
};

} // namespace norvash::test
