/*
 * Moves one client's bytes between a non-blocking socket and its session. Receive reads into the
 * frame reader and Dispatch hands each cut frame to the session, whose replies come back through
 * Send into an output buffer that Flush drains. Any failure on the way ends in Close, which sets
 * fd to -1, and the other methods test for that before touching the socket.
 */
#include "tools/demo-server/ClientLink.h"

#include "net/FrameWriter.h"
#include "tools/demo-server/DemoSession.h"
#include "tools/demo-server/ServerLog.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <sys/socket.h>
#include <unistd.h>

namespace norvash::demo {

ClientLink::ClientLink(int fd, uint32_t id, Endpoint remote)
    : fd(fd)
    , id(id)
    , remote(remote)
{ }

ClientLink::~ClientLink()
{
    // The session goes first: on its way out it may still talk to the lobby, never to this link.
    session.reset();
    if (fd >= 0)
        ::close(fd);
}

void ClientLink::SetSession(std::unique_ptr<DemoSession> s)
{
    session = std::move(s);
}

void ClientLink::Send(OutPacket packet)
{
    if (IsClosed())
        return;
    FrameWriter::Seal(packet);
    const auto& bytes = packet.GetBuffer();
    out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(packet.GetLength()));
    // Bytes before outHead are already sent, so only the unsent rest counts against the limit.
    if (out.size() - outHead > kMaxPendingOutput)
        Close("client does not read (" + std::to_string(out.size() - outHead) + " bytes waiting)");
}

void ClientLink::Receive()
{
    // A few reads per poll at most, so that one busy client cannot starve the others.
    for (int reads = 0; reads < 8 && !IsClosed(); ++reads) {
        auto room = reader.FreeSpace();
        ssize_t n = ::recv(fd, room.data(), room.size(), MSG_DONTWAIT);
        if (n == 0) {
            // An end of stream between frames is a normal goodbye; leftover bytes mean that a
            // frame was cut off.
            if (reader.Buffered() > 0)
                Close("truncated frame: the link ended " + std::to_string(reader.Buffered()) + " bytes into a frame");
            else
                Close("client closed the link");
            return;
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                return;
            Close(std::string("receive failed: ") + std::strerror(errno));
            return;
        }
        reader.Commit(static_cast<size_t>(n));
        Dispatch();
        // A read that did not fill the space has emptied the socket for now, so another recv is
        // not worth making.
        if (static_cast<size_t>(n) < room.size())
            return;
    }
}

void ClientLink::Dispatch()
{
    try {
        auto result = reader.Cut([this](InPacket& packet) -> bool {
            size_t payload = packet.GetLength() - FrameReader::kHeaderSize;
            // The packet's length includes the header: a payload of 40960 bytes passes, 40961
            // closes the link.
            if (payload > kMaxPayload) {
                Close("oversized frame: " + std::to_string(payload) + " payload bytes of type "
                    + std::to_string(packet.GetType()));
                return false;
            }
            if (session)
                session->OnPacket(packet);
            // Handling a packet can close this link, for instance when the replies overflow the
            // output buffer.
            return !IsClosed();
        });
        if (result == FrameReader::CutResult::BadMark)
            Close("bad frame mark");
    } catch (const std::exception& e) {
        Close(std::string("bad message: ") + e.what());
    }
}

void ClientLink::Flush()
{
    while (!IsClosed() && WantsWrite()) {
        ssize_t n = ::send(fd, out.data() + outHead, out.size() - outHead, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                break;
            Close(std::string("send failed: ") + std::strerror(errno));
            return;
        }
        outHead += static_cast<size_t>(n);
    }
    if (outHead == out.size()) {
        out.clear();
        outHead = 0;
    } else if (outHead > 65536) {
        // Moving the unsent bytes to the front costs a copy, so it waits until over 64 KiB are
        // sent: after 70000 of 100000 bytes, 30000 move; after 50000, none do.
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(outHead));
        outHead = 0;
    }
}

void ClientLink::Close(const std::string& reason)
{
    if (IsClosed())
        return;
    closeReason = reason;
    ::close(fd);
    // Marks the link closed and keeps the destructor from closing a descriptor number that may
    // since belong to another socket.
    fd = -1;
    out.clear();
    outHead = 0;
    ServerLog::Info("Close " + std::to_string(id) + " " + reason);
}

} // namespace norvash::demo
