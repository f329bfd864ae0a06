/*
 * Wraps an IPv4 stream socket so that a frame loop can resolve, connect, receive and send on it.
 * StartConnect returns a socket whose connect may still be in progress; ConnectDone must then be
 * asked until it returns true, and only then is no-delay on. Connect runs the same two steps but
 * waits in between. The transfer calls turn "would block" and "interrupted" into zero bytes, so
 * the caller simply tries again later, while other failures leave through Fail as LinkError.
 */
#include "net/TcpSocket.h"

#include "net/LinkError.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace norvash {

namespace {

// The code is a parameter because ConnectDone passes one read from SO_ERROR, which never reaches
// errno.
[[noreturn]] void Fail(const std::string& what, int error)
{
    throw LinkError(what + ": " + std::strerror(error));
}

} // namespace

TcpSocket::TcpSocket(TcpSocket&& other) noexcept
    : fd(other.fd)
{
    // Without this, the destructor of the moved-from object would close the descriptor that now
    // belongs here.
    other.fd = -1;
}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept
{
    // On a self-move, Close would drop the very socket that is to be kept.
    if (this != &other) {
        Close();
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

void TcpSocket::Close()
{
    if (fd >= 0)
        ::close(fd);
    // Makes a repeated Close harmless: the system may already have given the old number to another
    // file.
    fd = -1;
}

std::optional<uint32_t> TcpSocket::ResolveIPv4(const std::string& host)
{
    addrinfo hints {};
    // With any family allowed, a host that has only IPv6 addresses still resolves and gives an
    // empty result instead of an error.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0)
        throw LinkError("Host " + host + " does not resolve: " + ::gai_strerror(rc));
    std::optional<uint32_t> found;
    for (addrinfo* a = list; a && !found; a = a->ai_next)
        if (a->ai_family == AF_INET)
            found = ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(list);
    return found;
}

TcpSocket TcpSocket::StartConnect(const Endpoint& to, int sendBuffer)
{
    int raw = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (raw < 0)
        Fail("socket", errno);
    // Owned from here on, so a throw below closes the descriptor.
    TcpSocket s(raw);
    if (sendBuffer > 0 && ::setsockopt(raw, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer) != 0)
        Fail("SO_SNDBUF", errno);

    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(to.port);
    addr.sin_addr.s_addr = htonl(to.address);
    // The socket is non-blocking from the start: the connect goes on while the caller does
    // other work, and a connect that is never answered costs no waiting.
    if (::connect(raw, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS)
        Fail("Connect to " + to.ToString(), errno);
    return s;
}

bool TcpSocket::ConnectDone(const Endpoint& to) const
{
    pollfd p { fd, POLLOUT, 0 };
    int rc = ::poll(&p, 1, 0);
    if (rc < 0 && errno != EINTR)
        Fail("Connect to " + to.ToString(), errno);
    if (rc <= 0)
        return false;
    // A failed connect makes the socket writable too, so only SO_ERROR tells success from failure.
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
        Fail("Connect to " + to.ToString(), errno);
    if (error != 0)
        Fail("Connect to " + to.ToString(), error);
    int one = 1;
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0)
        Fail("TCP_NODELAY", errno);
    return true;
}

TcpSocket TcpSocket::Connect(const Endpoint& to, std::chrono::milliseconds timeout, int sendBuffer)
{
    TcpSocket s = StartConnect(to, sendBuffer);
    pollfd p { s.fd, POLLOUT, 0 };
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Recomputed on each turn so that a signal does not restart the wait: interrupted after
        // 4000 of 10000 ms, the next poll gets about 6000. The clamp to 0 matters because a
        // negative timeout makes poll wait forever.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        int rc = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (rc > 0)
            break;
        if (rc == 0)
            throw LinkError(
                "Connect to " + to.ToString() + ": no answer within " + std::to_string(timeout.count()) + " ms");
        if (errno != EINTR)
            Fail("Connect to " + to.ToString(), errno);
    }
    if (!s.ConnectDone(to))
        throw LinkError("Connect to " + to.ToString() + ": not made");
    return s;
}

TcpSocket::Readiness TcpSocket::Poll() const
{
    Readiness r;
    if (fd < 0)
        return r;
    // NOTE: the poll does not wait at all. Any timeout above zero, even one microsecond, is
    // rounded up by the kernel's timer slack to some 50 microseconds per idle update.
    pollfd p { fd, POLLIN, 0 };
    int rc = ::poll(&p, 1, 0);
    if (rc < 0) {
        if (errno == EINTR)
            return r;
        Fail("poll", errno);
    }
    if (rc == 0)
        return r;
    r.readable = true;
    int count = 0;
    if (::ioctl(fd, FIONREAD, &count) != 0)
        Fail("FIONREAD", errno);
    r.available = count > 0 ? static_cast<size_t>(count) : 0;
    return r;
}

size_t TcpSocket::Receive(std::span<uint8_t> into) const
{
    if (into.empty())
        return 0;
    ssize_t n = ::recv(fd, into.data(), into.size(), MSG_DONTWAIT);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        Fail("recv", errno);
    }
    // A closed stream also gives 0 here, the same as an empty socket.
    return static_cast<size_t>(n);
}

TcpSocket::Received TcpSocket::ReceiveOrEnd(std::span<uint8_t> into) const
{
    // An empty span would make recv return 0 and read as the end of the stream, so callers check
    // for room first.
    ssize_t n = ::recv(fd, into.data(), into.size(), MSG_DONTWAIT);
    if (n > 0)
        return { static_cast<size_t>(n), false };
    if (n == 0)
        return { 0, true };
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return {};
    // A reset reads as the end of the stream, as a readiness poll reports it.
    if (errno == ECONNRESET)
        return { 0, true };
    Fail("recv", errno);
}

size_t TcpSocket::Send(std::span<const uint8_t> bytes) const
{
    if (bytes.empty())
        return 0;
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        Fail("send", errno);
    }
    // May be less than bytes.size(); the caller keeps the rest and sends it from that offset.
    return static_cast<size_t>(n);
}

} // namespace norvash
