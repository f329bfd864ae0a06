/*
 * Wraps one connected TCP socket so that a test can send, receive and detect a close on a single
 * thread. The calls on the socket do not block; waiting is done by poll, or by short sleeps in
 * Send, against a deadline fixed at the start of the call. The object owns the descriptor, and -1
 * marks one that is closed or moved from.
 */
#include "tests/support/LoopbackPeer.h"

#include <cerrno>
#include <cstring>
#include <linux/sockios.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace norvash::test {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// A deadline in the past gives 0, because poll takes a negative timeout as a wait without end.
int MillisLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

LoopbackPeer& LoopbackPeer::operator=(LoopbackPeer&& other) noexcept
{
    // Without this test, assigning an object to itself would close its own socket.
    if (this != &other) {
        Close();
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

void LoopbackPeer::Close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void LoopbackPeer::Send(std::span<const uint8_t> bytes, std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a broken connection into an error return; otherwise SIGPIPE would by
        // default end the test program. A send may take only part of the bytes, hence the running
        // total.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            Fail("send");
        pollfd p { fd, POLLOUT, 0 };
        if (::poll(&p, 1, MillisLeft(deadline)) == 0)
            throw std::runtime_error("send: timed out");
    }
    // Wait until nothing is left unacknowledged in the send queue.
    for (;;) {
        // SIOCOUTQ counts bytes that are unsent or not yet acknowledged. This wait shares the
        // deadline with the sending loop above.
        int queued = 0;
        if (::ioctl(fd, SIOCOUTQ, &queued) != 0)
            Fail("SIOCOUTQ");
        if (queued == 0)
            return;
        if (Clock::now() >= deadline)
            throw std::runtime_error("send: not acknowledged in time");
        ::usleep(100);
    }
}

std::vector<uint8_t> LoopbackPeer::Receive(size_t count, std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    std::vector<uint8_t> out(count);
    size_t got = 0;
    while (got < count) {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, MillisLeft(deadline)) <= 0)
            break;
        ssize_t n = ::recv(fd, out.data() + got, count - got, MSG_DONTWAIT);
        // Zero bytes from recv means that the other end has shut down its side, so no more will
        // come.
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            Fail("recv");
        }
        got += static_cast<size_t>(n);
    }
    // The buffer was made at full size; it is cut down to what really arrived.
    out.resize(got);
    return out;
}

size_t LoopbackPeer::Available() const
{
    int count = 0;
    if (::ioctl(fd, FIONREAD, &count) != 0)
        Fail("FIONREAD");
    return static_cast<size_t>(count);
}

std::vector<uint8_t> LoopbackPeer::ReceiveAvailable()
{
    // The count is already waiting, so a zero timeout is enough, and a count of 0 skips the
    // receive loop.
    return Receive(Available(), std::chrono::milliseconds(0));
}

bool LoopbackPeer::PeerClosed(std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    for (;;) {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, MillisLeft(deadline)) <= 0)
            return false;
        uint8_t b;
        // MSG_PEEK leaves the byte in the queue for a later Receive.
        ssize_t n = ::recv(fd, &b, 1, MSG_PEEK | MSG_DONTWAIT);
        // A reset connection counts as closed, just like an orderly end.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return true;
        // Unread data hides a close behind it, so a test must receive what is pending before it
        // asks.
        if (n > 0)
            return false;
    }
}

} // namespace norvash::test
