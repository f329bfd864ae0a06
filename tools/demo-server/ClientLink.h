#pragma once

#include "net/BaseConnection.h"
#include "net/Endpoint.h"
#include "net/FrameReader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace norvash::demo {

class DemoSession;

// The server's end of one client's TCP link, driven by GameServer's poll loop: it never
// blocks. Received bytes go into the shared frame cutter and every complete frame goes to the
// client's session; packets the session (or the lobby, for other players) sends are sealed and
// appended to an output buffer that Flush writes as far as the socket takes.
//
// Anything wrong with what the client sent (a frame without its mark, a frame larger than any
// client message can be, a payload shorter than its message needs, a value of the wrong kind)
// closes this link with a reason that names it; the server and its other clients go on.
class ClientLink : public BaseConnection {
public:
    // The largest payload a client sends: a voice clip of 40000 one-byte samples, with room to
    // spare. Anything larger is not a client message.
    static constexpr size_t kMaxPayload = 40960;
    // A client that stops reading while this much is waiting for it is dropped, so that one
    // stalled client cannot make the server hold ever more memory.
    static constexpr size_t kMaxPendingOutput = 4 * 1024 * 1024;

    ClientLink(int fd, uint32_t id, Endpoint remote);
    ~ClientLink() override;
    ClientLink(const ClientLink&) = delete;
    ClientLink& operator=(const ClientLink&) = delete;

    // Seals the packet (fills in its payload length) and queues its bytes.
    void Send(OutPacket packet) override;

    // Reads what has arrived and hands complete frames to the session. Closes the link on the
    // peer's end of stream, a socket error or bad input.
    void Receive();
    // Writes queued bytes until the socket stops taking them.
    void Flush();
    // Closes the socket at once; reason goes to the log. A second call does nothing.
    void Close(const std::string& reason);

    bool IsClosed() const { return fd < 0; }
    bool WantsWrite() const { return outHead < out.size(); }
    int Fd() const { return fd; }
    uint32_t Id() const { return id; }
    const Endpoint& Remote() const { return remote; }
    const std::string& CloseReason() const { return closeReason; }

    void SetSession(std::unique_ptr<DemoSession> s);
    DemoSession* Session() const { return session.get(); }

private:
    void Dispatch();

    int fd;
    uint32_t id;
    Endpoint remote;
    FrameReader reader;
    std::vector<uint8_t> out;
    size_t outHead = 0;
    std::string closeReason;
    std::unique_ptr<DemoSession> session;
};

} // namespace norvash::demo
