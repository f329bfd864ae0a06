/*
 * Plays the client's side of the protocol over a loopback socket, in the same thread as the
 * server. Calls such as Report and Click build a packet, which Send seals and SendRaw writes out.
 * Read takes what has arrived without waiting, decodes each frame into a Message and appends it to
 * messages, which the finders then search. Pump ties the two sides together by polling the servers
 * and reading the clients in turn. The finders return pointers into messages, so these hold only
 * until the next Read or Clear.
 */
#include "tests/tools/demo-server/DemoClient.h"

#include "net/FrameWriter.h"
#include "net/PacketType.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace norvash::demo::test {

DemoClient::DemoClient(uint16_t port)
{
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The connect completes in the server's accept queue; the server accepts on its next poll.
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot connect to the demo server");
    // Without this the small packets sent here could be held back to be joined with later ones,
    // which would slow the tests.
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

DemoClient::~DemoClient()
{
    if (fd >= 0)
        ::close(fd);
}

// Writes the bytes as they are, without sealing, so that a test can also send broken frames.
void DemoClient::SendRaw(std::span<const uint8_t> bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from sent. MSG_NOSIGNAL turns
        // a write to a closed link into an error return, where SIGPIPE would end the test program.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            throw std::runtime_error("send to the demo server failed");
        sent += static_cast<size_t>(n);
    }
}

void DemoClient::Send(OutPacket packet)
{
    // Sealing must come after the last write to the packet and before its bytes are taken.
    FrameWriter::Seal(packet);
    SendRaw({ packet.GetBuffer().data(), packet.GetLength() });
}

void DemoClient::SendInit(int32_t lang, int32_t width, int32_t height, ValueMap extra)
{
    ValueMap init = std::move(extra);
    init.Put("lang", lang);
    init.Put("gui", "Flat/");
    init.Put("version", "test");
    init.Put("platform", "android");
    init.Put("id", "device-1");
    init.Put("width", width);
    init.Put("height", height);
    OutPacket p(PacketType::init);
    init.Write(p);
    Send(std::move(p));
}

// The value is written even when the caller gives none; a button report then carries a default
// Value.
void DemoClient::Report(const std::string& path, const Value& value)
{
    OutPacket p(PacketType::gui);
    p.writeString(path);
    p.writeValue(value);
    Send(std::move(p));
}

void DemoClient::Key(const std::string& name, bool down)
{
    OutPacket p(PacketType::key);
    p.writeString(name);
    p.GetWriter().WriteByte(down ? 1 : 0);
    Send(std::move(p));
}

void DemoClient::Click(bool isLong, uint32_t object, float x, float y)
{
    OutPacket p(PacketType::click);
    p.GetWriter().WriteByte(isLong ? 1 : 0);
    p.GetWriter().WriteUInt32(object);
    p.GetWriter().WriteFloat(x);
    p.GetWriter().WriteFloat(y);
    Send(std::move(p));
}

void DemoClient::Camera(float x, float y)
{
    OutPacket p(PacketType::setCamera);
    p.GetWriter().WriteFloat(x);
    p.GetWriter().WriteFloat(y);
    Send(std::move(p));
}

void DemoClient::ShutdownWrite()
{
    ::shutdown(fd, SHUT_WR);
}

bool DemoClient::Read()
{
    // Goes round until the socket has nothing more, so one call can take in many frames.
    while (!closed) {
        auto room = reader.FreeSpace();
        ssize_t n = ::recv(fd, room.data(), room.size(), MSG_DONTWAIT);
        // A return of 0 is the orderly end of the stream. Of the errors, "nothing there yet" and
        // an interrupted call leave the link open, and the next Read tries again.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            closed = true;
            break;
        }
        if (n < 0)
            break;
        reader.Commit(static_cast<size_t>(n));
        // Runs for each frame cut from the received bytes. The reader is a member, so it keeps its
        // state from one Read to the next.
        auto result = reader.Cut([this](InPacket& packet) {
            Message m;
            m.type = packet.GetType();
            auto all = packet.GetReader().Bytes();
            // The first four bytes are the frame header. The rest is copied, so the message does
            // not depend on the reader's buffer.
            m.payload.assign(all.begin() + 4, all.end());
            if (m.type == PacketType::gui || m.type == PacketType::pref || m.type == PacketType::key) {
                m.path = packet.readString();
                if (m.type == PacketType::key) {
                    m.index = packet.GetReader().ReadByte();
                } else if (packet.Available() > 0) {
                    // Only gui messages carry an index before the value; reading one from a pref
                    // would eat into its value.
                    if (m.type == PacketType::gui)
                        m.index = packet.GetReader().ReadInt16();
                    m.value = packet.readValue();
                    m.hasValue = true;
                }
            } else if (m.type == PacketType::setObject) {
                m.object = packet.GetReader().ReadUInt32();
                while (packet.Available() > 0) {
                    // The key is read in a statement of its own because C++ does not fix the order
                    // in which arguments are evaluated, and the value could otherwise be read
                    // first.
                    std::string key = packet.readString();
                    m.pairs.Put(key, packet.readValue());
                }
            } else if (m.type == PacketType::setCamera) {
                m.x = packet.GetReader().ReadFloat();
                m.y = packet.GetReader().ReadFloat();
            } else if (m.type == PacketType::notification) {
                m.path = packet.readString();
                m.text = packet.readString();
                m.number = packet.GetReader().ReadInt32();
            } else if (m.type == PacketType::url || m.type == PacketType::clearCache) {
                m.path = packet.readString();
            } else if (m.type == PacketType::reconnect) {
                m.path = packet.readString();
                // Going from 16 unsigned bits to 32, a port above 32767 stays positive.
                m.number = packet.GetReader().ReadUInt16();
            }
            // May move the whole vector, which is why pointers and references from the finders do
            // not outlive a Read.
            messages.push_back(std::move(m));
        });
        if (result == FrameReader::CutResult::BadMark)
            throw std::runtime_error("the demo server sent a frame without its mark");
    }
    // Messages that came before the close are kept, even when this returns false.
    return !closed;
}

std::vector<const DemoClient::Message*> DemoClient::Gui(const std::string& path) const
{
    std::vector<const Message*> found;
    for (const auto& m : messages)
        if (m.type == PacketType::gui && m.path == path)
            found.push_back(&m);
    return found;
}

const DemoClient::Message* DemoClient::LastGui(const std::string& path) const
{
    auto found = Gui(path);
    return found.empty() ? nullptr : found.back();
}

std::vector<const DemoClient::Message*> DemoClient::Objects(uint32_t object) const
{
    std::vector<const Message*> found;
    for (const auto& m : messages)
        if (m.type == PacketType::setObject && m.object == object)
            found.push_back(&m);
    return found;
}

// Keeps the newest value seen, so later messages that lack the key do not hide it: after one with
// "view" and then one without, the "view" of the first is returned.
const Value* DemoClient::LastPair(uint32_t object, const std::string& key) const
{
    const Value* last = nullptr;
    for (const Message* m : Objects(object))
        if (const Value* v = m->pairs.Find(key))
            last = v;
    return last;
}

const DemoClient::Message* DemoClient::LastCamera() const
{
    const Message* last = nullptr;
    for (const auto& m : messages)
        if (m.type == PacketType::setCamera)
            last = &m;
    return last;
}

// Takes the first match, not the last. An id from an earlier stay in the lobby is therefore still
// returned until Clear() drops its message.
uint32_t DemoClient::OwnAvatar() const
{
    for (const auto& m : messages)
        if (const Value* color = m.type == PacketType::setObject ? m.pairs.Find("textcolor") : nullptr)
            if (color->Is<std::string>() && color->As<std::string>() == "#ffd866")
                return m.object;
    return 0;
}

bool Pump(GameServer& server, std::vector<DemoClient*> clients, const std::function<bool()>& done, int maxSteps)
{
    return Pump(std::vector<GameServer*> { &server }, std::move(clients), done, maxSteps);
}

bool Pump(const std::vector<GameServer*>& servers, std::vector<DemoClient*> clients, const std::function<bool()>& done,
    int maxSteps)
{
    // The condition is tested after a step, so at least one step runs even if it already holds. If
    // each poll takes its full 5 ms, the default 300 steps come to 1.5 seconds.
    for (int step = 0; step < maxSteps; ++step) {
        GameServer::PollAll(servers, std::chrono::milliseconds(5));
        // The result is not needed: a closed client just returns false, and the others are still
        // read.
        for (DemoClient* c : clients)
            c->Read();
        if (done())
            return true;
    }
    return false;
}

} // namespace norvash::demo::test
