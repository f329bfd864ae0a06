#pragma once

#include "tests/support/LoopbackPeer.h"

#include <chrono>
#include <cstdint>

namespace norvash::test {

// A TCP server listening on 127.0.0.1 at a free port, for tests of anything that connects:
// the test connects its client to Port(), then takes the server's end with Accept() and talks
// through it with real bytes. Connects complete in the system's accept queue, so a test can
// connect first and accept afterwards on the same thread.
class LoopbackServer {
public:
    struct Options {
        int backlog = 16;
        // SO_RCVBUF of the accepted connections (0 keeps the system's default). A small buffer
        // and a peer that does not read make the client's sends fill up.
        int receiveBuffer = 0;
    };

    LoopbackServer()
        : LoopbackServer(Options {})
    { }
    explicit LoopbackServer(Options options);
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer() { Close(); }

    uint16_t Port() const { return port; }
    // The next connection; throws std::runtime_error when none comes within timeout.
    LoopbackPeer Accept(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void Close();

    // A loopback port on which nothing listens, so that a connect to it is refused.
    static uint16_t UnusedPort();

private:
    int fd = -1;
    uint16_t port = 0;
};

} // namespace norvash::test
