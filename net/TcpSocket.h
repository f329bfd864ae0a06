#pragma once

#include "net/Endpoint.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace norvash {

// A move-only owner of one connected TCP socket, for the frame thread: every call returns at
// once. Failures of the socket calls raise LinkError naming the call and the system's reason.
class TcpSocket {
public:
    TcpSocket() = default;
    TcpSocket(TcpSocket&& other) noexcept;
    TcpSocket& operator=(TcpSocket&& other) noexcept;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;
    ~TcpSocket() { Close(); }

    // The first IPv4 address of host (a name or an address text), in the resolver's order;
    // none when the host has only addresses of other families. A host that does not resolve
    // raises LinkError.
    static std::optional<uint32_t> ResolveIPv4(const std::string& host);
    // Connects to the endpoint with no-delay on. A connect that is refused, fails, or is not
    // answered within timeout raises LinkError. A sendBuffer above 0 sets the socket's send
    // buffer size (SO_SNDBUF) instead of the system's.
    static TcpSocket Connect(const Endpoint& to, std::chrono::milliseconds timeout, int sendBuffer = 0);
    // Starts a connect without waiting for it; ConnectDone tells when it has been made. A
    // connect refused or failing at once raises LinkError.
    static TcpSocket StartConnect(const Endpoint& to, int sendBuffer = 0);
    // Whether the started connect has been made (no-delay is then on), without waiting; a
    // connect that was refused or failed raises LinkError.
    bool ConnectDone(const Endpoint& to) const;

    struct Readiness {
        bool readable = false;
        // Bytes that can be received without waiting.
        size_t available = 0;
    };
    // Readable with nothing available means the peer has closed the link (or the socket has
    // failed): a receive would return the end of the stream at once.
    Readiness Poll() const;
    // Receives at most into.size() bytes without waiting; 0 when none are there.
    size_t Receive(std::span<uint8_t> into) const;
    struct Received {
        size_t count = 0;
        // The peer has ended the stream (or reset the link): nothing more will come.
        bool ended = false;
    };
    // The same for a non-empty into, telling an empty socket (count 0) from one whose peer
    // has closed or reset it (ended): one call, where Poll and Receive take two or three.
    Received ReceiveOrEnd(std::span<uint8_t> into) const;
    // Hands as many of bytes to the socket as it takes without waiting (0 when its buffer is
    // full). A send on a link the peer has closed raises LinkError; it never raises SIGPIPE.
    size_t Send(std::span<const uint8_t> bytes) const;

    bool IsOpen() const { return fd >= 0; }
    void Close();

private:
    explicit TcpSocket(int fd)
        : fd(fd)
    { }

    int fd = -1;
};

} // namespace norvash
