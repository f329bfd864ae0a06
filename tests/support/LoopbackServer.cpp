/*
 * Opens a listening loopback socket and hands out its connections as LoopbackPeer objects, which
 * own their descriptors independently of the server. Binding is shared with UnusedPort, which
 * needs a port number but no listener.
 */
#include "tests/support/LoopbackServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace norvash::test {

namespace {

[[noreturn]] void Fail(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// A socket bound to 127.0.0.1 at a port the system picks.
int BindLoopback(uint16_t& port)
{
    // SOCK_CLOEXEC keeps the socket out of programs that a test starts, which could otherwise hold
    // it open after Close.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        Fail("socket");
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // Port 0 in the zeroed address asks the system to choose; getsockname then reads back the
    // number it chose.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        Fail("bind");
    }
    port = ntohs(addr.sin_port);
    return fd;
}

} // namespace

LoopbackServer::LoopbackServer(Options options)
{
    fd = BindLoopback(port);
    // Set before listen, because accepted connections inherit the size from the listening socket.
    if (options.receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &options.receiveBuffer, sizeof options.receiveBuffer);
    if (::listen(fd, options.backlog) != 0)
        Fail("listen");
}

LoopbackPeer LoopbackServer::Accept(std::chrono::milliseconds timeout)
{
    pollfd p { fd, POLLIN, 0 };
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0)
        throw std::runtime_error("accept: no connection in time");
    int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
        Fail("accept");
    // Turns off Nagle's algorithm, so small writes go out at once instead of waiting for earlier
    // ones to be acknowledged.
    int one = 1;
    ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return LoopbackPeer(peer);
}

void LoopbackServer::Close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

uint16_t LoopbackServer::UnusedPort()
{
    // Binding finds a free number, and the socket is closed without ever listening.
    uint16_t port = 0;
    ::close(BindLoopback(port));
    return port;
}

} // namespace norvash::test
