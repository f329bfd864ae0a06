/*
 * Drives TCP links against a loopback server in the same process and checks both directions at
 * byte level. A test sends raw bytes from the peer, calls TCP::Update, and compares the events its
 * handler stored with the frames it expects. In the other direction, Send only queues a packet and
 * later updates put it on the wire. Nothing moves between updates, so the tests can count what a
 * single one does. Links live in a static registry and their settings are static too, so the
 * fixture resets both after each test.
 */
#include "net/TCP.h"
#include "net/EndOfDataError.h"
#include "net/LinkError.h"
#include "net/PacketType.h"
#include "net/ProtocolError.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace norvash {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// The mark can be overridden to forge a frame that the reader must reject. The length goes low
// byte first: 20000 is 0x4E20 and becomes 0x20, 0x4E.
Bytes Frame(uint8_t type, const Bytes& payload, uint8_t mark = 0x2A)
{
    Bytes f(4 + payload.size());
    f[0] = mark;
    f[1] = type;
    f[2] = uint8_t(payload.size());
    f[3] = uint8_t(payload.size() >> 8);
    std::copy(payload.begin(), payload.end(), f.begin() + 4);
    return f;
}

// The i >> 8 term keeps the pattern from repeating every 256 bytes, which would hide data shifted
// by that much. With seed 1, byte 0 is 1 and byte 256 is 2.
Bytes Pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 7 + (i >> 8));
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A view of the bytes from "from" up to but not including "to". It owns nothing, so b must outlive
// its use.
std::span<const uint8_t> Slice(const Bytes& b, size_t from, size_t to)
{
    return std::span(b).subspan(from, to - from);
}

// What the handler saw: a frame (type and payload, copied during the call) or a loss.
struct Event {
    bool lost = false;
    uint8_t type = 0;
    Bytes payload;
    // Available() when the handler was called: the payload length.
    size_t available = 0;
    // Left at its default for a loss, which comes without an address.
    Endpoint from;
    friend bool operator==(const Event&, const Event&) = default;
};

Event Lost()
{
    return { true, 0, {}, 0, {} };
}

class TcpTest : public test::EngineFixture {
protected:
    void TearDown() override
    {
        // Links go first, then the static settings return to the values the other tests count on.
        // A test that left readShare at 0, for instance, would change how much a later test's
        // update reads.
        TCP::Destroy();
        TCP::Connection::connectTimeout = 10s;
        TCP::Connection::sendBufferSize = 0;
        TCP::Connection::readShare = std::chrono::microseconds(4000);
        EngineFixture::TearDown();
    }

    // Either pointer being null means a loss. The payload is copied into the event, so a test can
    // compare it after the handler has returned.
    PacketHandler Recorder()
    {
        return [this](const Endpoint* from, InPacket* packet) {
            if (!from || !packet) {
                events.push_back(Lost());
                return;
            }
            size_t available = packet->Available();
            auto rest = packet->GetReader().ReadBytes(available);
            events.push_back({ false, packet->GetType(), Bytes(rest.begin(), rest.end()), available, *from });
        };
    }

    // Takes the address from conn, so a link must exist before an expected event is built.
    Event Got(uint8_t type, const Bytes& payload) const
    {
        return { false, type, payload, payload.size(), conn->GetAddr() };
    }

    void Connect()
    {
        conn = TCP::CreateConnection("127.0.0.1", server->Port(), Recorder());
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(conn->IsConnected());
        peer = server->Accept();
    }

    // Runs updates until the peer has received count bytes (each update sends at most once).
    Bytes UpdateUntilReceived(size_t count)
    {
        Bytes got;
        // The bound on the loop makes a stalled link end in a short result instead of a hang, so
        // callers compare the size or the content.
        for (int i = 0; i < 10000 && got.size() < count; ++i) {
            TCP::Update();
            // Asks for no more than has arrived, so the zero timeout is enough, and for no more
            // than is missing, so later bytes stay in the socket.
            Bytes more = peer.Receive(std::min(peer.Available(), count - got.size()), 0ms);
            got.insert(got.end(), more.begin(), more.end());
        }
        return got;
    }

    // Held by pointer so that a test can put in a server with other options before it connects.
    std::unique_ptr<test::LoopbackServer> server = std::make_unique<test::LoopbackServer>();
    test::LoopbackPeer peer;
    std::shared_ptr<TCP::Connection> conn;
    std::vector<Event> events;
};

TEST_F(TcpTest, ConnectsToTheFirstIPv4AddressAndRegisters)
{
    conn = TCP::CreateConnection("localhost", server->Port(), Recorder());
    peer = server->Accept();
    EXPECT_TRUE(conn->IsConnected());
    EXPECT_EQ(conn->GetAddr(), (Endpoint { 0x7F000001, server->Port() }));
    EXPECT_TRUE(Logged("Get address localhost->127.0.0.1, port " + std::to_string(server->Port())));
    ASSERT_EQ(TCP::connections.size(), 1u);
    EXPECT_EQ(TCP::connections.at(conn->GetAddr()), conn);
    TCP::Update();
    EXPECT_TRUE(events.empty());
}

TEST_F(TcpTest, FrameSplitOverTwoReadsIsDeliveredOnceWhenComplete)
{
    Connect();
    const Bytes frame = Frame(PacketType::gui, { 0x02, 0x01, 'x', 0x00, 0x09 });
    // The frame has 9 bytes. Splits 1 to 3 cut the header, 4 falls between header and payload, 5
    // cuts early in the payload and 8 holds back just the last byte.
    for (size_t split : { 1u, 2u, 3u, 4u, 5u, 8u }) {
        SCOPED_TRACE(split);
        events.clear();
        peer.Send(Slice(frame, 0, split));
        TCP::Update();
        EXPECT_TRUE(events.empty());
        peer.Send(Slice(frame, split, frame.size()));
        TCP::Update();
        EXPECT_EQ(events, (std::vector { Got(PacketType::gui, Bytes(frame.begin() + 4, frame.end())) }));
        // A further update with nothing new must not deliver the same frame again.
        TCP::Update();
        EXPECT_EQ(events.size(), 1u);
    }
}

TEST_F(TcpTest, SeveralFramesInOneReadAreDeliveredInOrder)
{
    Connect();
    // The frame without a payload sits in the middle: its 4 header bytes must be enough to
    // complete it and must not disturb the next one.
    peer.Send(Concat({ Frame(5, { 1, 2, 3 }), Frame(PacketType::alert, {}), Frame(7, { 9 }), Frame(1, { 4, 5 }) }));
    TCP::Update();
    EXPECT_EQ(
        events, (std::vector { Got(5, { 1, 2, 3 }), Got(PacketType::alert, {}), Got(7, { 9 }), Got(1, { 4, 5 }) }));
}

TEST_F(TcpTest, LargestFramesArriveInManySmallReads)
{
    // With no share of the frame to spend, an update receives one buffer's free room at most.
    TCP::Connection::readShare = std::chrono::microseconds(0);
    Connect();
    const Bytes big1 = Pattern(0xFFFF, 1), small = Pattern(100, 2), big2 = Pattern(0xFFFF, 3);
    const Bytes stream = Concat({ Frame(1, big1), Frame(2, small), Frame(3, big2) });
    // Stream offsets at which the frames end: 65539, 65643 and 131182.
    const size_t ends[] = { 4 + 0xFFFF, 4 + 0xFFFF + 104, stream.size() };
    // Where each frame becomes complete in the client's buffer: an update reads only what fits
    // in the buffer's free room behind the incomplete frame it holds.
    const size_t capacity = FrameReader::kCapacity;
    size_t waiting = 0, read = 0, delivered = 0;
    auto expectUpdate = [&] {
        // The model runs ahead of the real update. Bytes read past the last complete frame still
        // occupy the buffer, and only the remaining room can be filled. After eight chunks 64000
        // bytes are held, so the ninth update takes 1539 of its 8000, which completes the first
        // frame and leaves 6461 waiting.
        size_t buffered = read - (delivered ? ends[delivered - 1] : 0);
        size_t take = std::min(waiting, capacity - buffered);
        waiting -= take;
        read += take;
        while (delivered < 3 && ends[delivered] <= read)
            ++delivered;
        TCP::Update();
        ASSERT_EQ(events.size(), delivered) << "after " << read << " bytes read";
    };
    const size_t chunk = 8000;
    for (size_t at = 0; at < stream.size(); at += chunk) {
        size_t to = std::min(at + chunk, stream.size());
        peer.Send(Slice(stream, at, to));
        waiting += to - at;
        expectUpdate();
    }
    // Reads can lag behind the sends, so updates go on after the last chunk until the model has
    // nothing waiting.
    while (waiting)
        expectUpdate();
    EXPECT_EQ(events, (std::vector { Got(1, big1), Got(2, small), Got(3, big2) }));
}

TEST_F(TcpTest, ReadsStayWithinTheBufferFreeRoom)
{
    const Bytes big = Frame(1, Pattern(0xFFFF, 4)), next = Frame(2, Pattern(20000, 5));
    // 25539 bytes are waiting, but only 5539 fit behind the 60000 buffered: the big frame
    // completes first. With its share of the frame the same update reads on and delivers the
    // next; with none, the next waits for the following update.
    for (int share : { 4000, 0 }) {
        SCOPED_TRACE(share);
        TCP::Connection::readShare = std::chrono::microseconds(share);
        events.clear();
        // Each share gets a link of its own, and the expected events are built from that link's
        // address.
        Connect();
        peer.Send(Slice(big, 0, 60000));
        TCP::Update();
        EXPECT_TRUE(events.empty());
        peer.Send(Concat({ Bytes(big.begin() + 60000, big.end()), next }));
        TCP::Update();
        const auto expected
            = std::vector { Got(1, Bytes(big.begin() + 4, big.end())), Got(2, Bytes(next.begin() + 4, next.end())) };
        if (share == 0) {
            // Checked before the second update, or a first update that had read too far would go
            // unnoticed.
            ASSERT_EQ(events.size(), 1u);
            TCP::Update();
        }
        EXPECT_EQ(events, expected);
        TCP::Destroy();
    }
}

TEST_F(TcpTest, AnUpdateReadsOnWhileBuffersAreWaitingInStreamOrder)
{
    Connect();
    // Some 200 KiB of frames of every size up to 3 KiB, three times the client's buffer, all
    // waiting for the client before the update.
    Bytes stream;
    std::vector<Event> expected;
    for (size_t i = 0; stream.size() < 200000; ++i) {
        // Payload sizes climb in steps of 37 and wrap: 0, 37, 74 and so on to 2997 at i = 81, then
        // 34. The first frame is thus an empty one.
        Bytes payload = Pattern((i * 37) % 3000, uint8_t(i));
        stream = Concat({ stream, Frame(uint8_t(i), payload) });
        expected.push_back(Got(uint8_t(i), payload));
    }
    // A send buffer that holds the whole stream, so that all of it is waiting at once.
    int sendBuffer = 1 << 20;
    ::setsockopt(peer.Handle(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    std::atomic<bool> sent { false };
    // Handed to the system, not yet received: what the client's socket has not taken yet waits
    // in the peer's send buffer.
    std::thread sender([&] {
        // Runs on its own thread because send blocks once the system's buffers are full, and only
        // this test's updates can empty them. A send may take part of the data, so the loop goes
        // on from where it stopped.
        for (size_t at = 0; at < stream.size();) {
            ssize_t n = ::send(peer.Handle(), stream.data() + at, stream.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            at += size_t(n);
        }
        sent = true;
    });
    // Waits at most 2 seconds for the whole stream to be handed over.
    for (int i = 0; i < 200 && !sent; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(sent) << "the stream did not fit the system's buffers";
    if (sent) {
        // The system hands the last bytes over as the client's reads open its window, so the
        // very end may be left to the next update; far more than one buffer is not.
        TCP::Update();
        size_t delivered = 0;
        // Adds the 4 header bytes to each payload, so the sum is comparable with the buffer's
        // capacity.
        for (const Event& e : events)
            delivered += 4 + e.payload.size();
        EXPECT_GT(delivered, 2 * FrameReader::kCapacity);
    }
    // Should the system's buffers hold less than the stream, updates drain it as it comes.
    for (int i = 0; i < 1000 && events.size() < expected.size(); ++i)
        TCP::Update();
    // Joined only after the draining loop, since a sender still blocked needs those reads to
    // finish. Until here the checks are EXPECT, because an ASSERT would return with the thread
    // unjoined and end the process.
    sender.join();
    EXPECT_EQ(events, expected);
}

TEST_F(TcpTest, QueuedPacketsLeaveOnePerUpdateInOrder)
{
    Connect();
    std::vector<Bytes> sent;
    for (uint8_t i = 0; i < 3; ++i) {
        OutPacket p(PacketType::key);
        // The string is written as a length byte and its 4 characters; with the byte after it the
        // payload is 6 long.
        p.writeString("key" + std::to_string(i));
        p.GetWriter().WriteByte(i);
        // Copied before the packet is moved away. Its length field is not filled in yet, so the
        // header is checked separately below.
        sent.push_back(p.GetBuffer());
        conn->Send(std::move(p));
    }
    EXPECT_EQ(conn->GetResend().size(), 3u);
    EXPECT_EQ(peer.Available(), 0u) << "Send only queues";
    for (const Bytes& expected : sent) {
        TCP::Update();
        Bytes got = peer.Receive(expected.size());
        // The length field is filled in: 10 bytes in all, so a payload of 6.
        EXPECT_EQ(Bytes(got.begin(), got.begin() + 4), (Bytes { 0x2A, 0x0D, 0x06, 0x00 }));
        EXPECT_EQ(Bytes(got.begin() + 4, got.end()), Bytes(expected.begin() + 4, expected.end()));
        EXPECT_EQ(peer.Available(), 0u) << "one packet per update";
    }
    EXPECT_TRUE(conn->GetResend().empty());
}

TEST_F(TcpTest, PartialSendContinuesFromItsOffset)
{
    server = std::make_unique<test::LoopbackServer>(
        test::LoopbackServer::Options { .backlog = 16, .receiveBuffer = 4096 });
    // Small buffers on both sides make the socket fill up early. They are set before Connect, so
    // the new link starts out with them.
    TCP::Connection::sendBufferSize = 4096;
    Connect();
    Bytes expected;
    for (uint8_t i = 0; i < 6; ++i) {
        OutPacket p(PacketType::mic);
        Bytes payload = Pattern(60000, i);
        p.GetWriter().WriteBytes(payload);
        conn->Send(std::move(p));
        // 60000 is 0xEA60, so the length bytes are 0x60, 0xEA.
        expected.insert(expected.end(), { 0x2A, PacketType::mic, 0x60, 0xEA });
        expected.insert(expected.end(), payload.begin(), payload.end());
    }
    // The peer reads nothing, so the socket fills up and a send takes only part of a packet;
    // the rest stays at the front of the queue with its offset.
    bool sawPartial = false;
    size_t queued = 6;
    for (int i = 0; i < 20; ++i) {
        TCP::Update();
        ASSERT_FALSE(conn->IsLost());
        const auto& q = conn->GetResend();
        // The sizes are unsigned, so a queue that grew would give a huge difference and fail here
        // as well.
        ASSERT_LE(queued - q.size(), 1u) << "at most one packet finishes per update";
        queued = q.size();
        // An offset strictly between 0 and the packet's length means that some bytes have left and
        // some have not.
        if (!q.empty() && q.front().offset > 0 && size_t(q.front().offset) < q.front().packet.GetLength())
            sawPartial = true;
    }
    EXPECT_TRUE(sawPartial);
    // With an empty queue there would be nothing left to resume, and the check below would prove
    // little.
    ASSERT_FALSE(conn->GetResend().empty()) << "the peer's buffers must have filled up";
    // Now the peer reads: the stream is every packet whole, in order, nothing repeated.
    Bytes got = UpdateUntilReceived(expected.size());
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    EXPECT_TRUE(conn->GetResend().empty());
}

TEST_F(TcpTest, OversizedPayloadIsRefused)
{
    Connect();
    OutPacket tooBig(PacketType::mic);
    // 65536 bytes is one more than the 16-bit length field can express. The refusal comes from
    // Send itself, before anything is queued.
    tooBig.GetWriter().WriteBytes(Bytes(0x10000));
    EXPECT_THROW(conn->Send(std::move(tooBig)), ProtocolError);
    EXPECT_TRUE(conn->GetResend().empty());

    OutPacket largest(PacketType::mic);
    // 65535 bytes is the largest payload that fits, and it may need several updates to leave.
    largest.GetWriter().WriteBytes(Bytes(0xFFFF, 0x11));
    conn->Send(std::move(largest));
    Bytes got = UpdateUntilReceived(4 + 0xFFFF);
    ASSERT_EQ(got.size(), 4u + 0xFFFF);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 4), (Bytes { 0x2A, PacketType::mic, 0xFF, 0xFF }));
}

TEST_F(TcpTest, BadMarkReportsLossAndTheLinkGoesQuiet)
{
    Connect();
    // Only the middle frame is malformed. The one before it is still delivered, while the good one
    // after it is dropped, because the stream is not read past a bad mark.
    peer.Send(Concat({ Frame(1, { 1 }), Frame(2, { 2 }, 0x2B), Frame(3, { 3 }) }));
    TCP::Update();
    EXPECT_EQ(events, (std::vector { Got(1, { 1 }), Lost() }));
    EXPECT_TRUE(LoggedPrefix("error: Frame without its mark"));
    OutPacket p(PacketType::gui);
    conn->Send(std::move(p));
    peer.Send(Frame(4, { 4 }));
    for (int i = 0; i < 3; ++i)
        TCP::Update();
    EXPECT_EQ(events.size(), 2u) << "nothing more is delivered or reported";
    EXPECT_EQ(peer.Available(), 0u) << "nothing more is sent";
    EXPECT_TRUE(conn->IsConnected()) << "the socket stays open";
}

TEST_F(TcpTest, PeerClosingIsReportedOnce)
{
    Connect();
    peer.Send(Frame(1, { 7 }));
    peer.Close();
    TCP::Update();
    // The last frame and the close are both waiting, but the data is delivered first and the loss
    // comes with the next update.
    EXPECT_EQ(events, (std::vector { Got(1, { 7 }) }));
    TCP::Update();
    EXPECT_EQ(events, (std::vector { Got(1, { 7 }), Lost() }));
    EXPECT_FALSE(conn->IsConnected());
    // Sending on a lost link must neither throw nor cause a second report.
    conn->Send(OutPacket(PacketType::gui));
    for (int i = 0; i < 3; ++i)
        TCP::Update();
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(TcpTest, APeerResetIsReportedAsClosedOnce)
{
    // The update receives without a readiness poll first; a reset must still read as the
    // server closing the link, not as a failing receive.
    Connect();
    // Lingering switched on with a time of 0 makes close send a reset instead of an orderly end.
    const linger reset { 1, 0 };
    ::setsockopt(peer.Handle(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    peer.Close();
    for (int i = 0; i < 3; ++i)
        TCP::Update();
    EXPECT_EQ(events, (std::vector { Lost() }));
    EXPECT_EQ(TCP::lossReason, "closed by the server");
    EXPECT_FALSE(conn->IsConnected());
}

TEST_F(TcpTest, HandlerErrorIsLoggedAndReportedOnce)
{
    conn = TCP::CreateConnection("127.0.0.1", server->Port(), [this](const Endpoint* from, InPacket* p) {
        if (!from || !p) {
            events.push_back(Lost());
            return;
        }
        // Stored before the read, so the frame whose handling fails still shows up among the
        // events.
        events.push_back({ false, p->GetType(), {}, p->Available(), *from });
        p->GetReader().ReadInt32();
    });
    peer = server->Accept();
    peer.Send(Concat({ Frame(1, { 1, 0, 0, 0 }), Frame(2, { 1 }), Frame(3, { 1, 0, 0, 0 }) }));
    TCP::Update();
    // Frame 2 carries one byte where ReadInt32 needs four, so its handler throws. The three events
    // are frame 1, frame 2 and the loss; frame 3 is never delivered.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].type, 2);
    EXPECT_TRUE(events[2].lost);
    EXPECT_TRUE(LoggedPrefix("error: End of data"));
    peer.Send(Frame(4, { 1, 0, 0, 0 }));
    TCP::Update();
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(TcpTest, RefusedConnectReportsLossFromTheConstructor)
{
    uint16_t port = test::LoopbackServer::UnusedPort();
    conn = TCP::CreateConnection("127.0.0.1", port, Recorder());
    // The handler has already run when CreateConnection returns, so it cannot rely on conn being
    // set.
    EXPECT_EQ(events, (std::vector { Lost() }));
    EXPECT_FALSE(conn->IsConnected());
    EXPECT_TRUE(LoggedPrefix("error: Connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused"));
    EXPECT_EQ(TCP::connections.size(), 1u) << "registered, unconnected and silent";
    conn->Send(OutPacket(PacketType::gui));
    TCP::Update();
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(TcpTest, UnansweredConnectWaitsForNobodyAndGivesUpAfterTheTimeout)
{
    server = std::make_unique<test::LoopbackServer>(test::LoopbackServer::Options { .backlog = 0 });
    // One connection fills the accept queue; the system drops the next one's handshake.
    TCP::Connection filler("127.0.0.1", server->Port(), nullptr);
    // Without this link in the accept queue the next connect would be answered, and no timeout
    // would occur.
    ASSERT_TRUE(filler.IsConnected());
    // Set before the link under test is made; the logged message repeats the value.
    TCP::Connection::connectTimeout = 300ms;
    auto start = std::chrono::steady_clock::now();
    conn = TCP::CreateConnection("127.0.0.1", server->Port(), Recorder());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms) << "the connect does not hold up the frame";
    EXPECT_TRUE(conn->IsConnecting());
    EXPECT_TRUE(events.empty());
    // The init message waits in the queue while the connect goes on; no update waits.
    conn->Send(OutPacket(PacketType::init));
    int updates = 0;
    // The 5 second limit keeps a timeout that never fires from hanging the test.
    while (events.empty() && std::chrono::steady_clock::now() - start < 5s) {
        auto before = std::chrono::steady_clock::now();
        TCP::Update();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 50ms);
        if (events.empty()) {
            // Checked only while no loss has been reported: the packet must neither be sent nor
            // dropped during the connect.
            EXPECT_EQ(conn->GetResend().size(), 1u);
        }
        ++updates;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    // With pauses of 5 ms some 60 updates fit into 300 ms, so more than 10 leaves room for a slow
    // machine.
    EXPECT_GT(updates, 10);
    EXPECT_EQ(events, (std::vector { Lost() }));
    EXPECT_FALSE(conn->IsConnected());
    EXPECT_FALSE(conn->IsConnecting());
    EXPECT_TRUE(
        LoggedPrefix("error: Connect to 127.0.0.1:" + std::to_string(server->Port()) + ": no answer within 300 ms"));
    TCP::Update();
    EXPECT_EQ(events.size(), 1u) << "reported once";
}

TEST_F(TcpTest, BadHostsAndPortsRaiseAndRegisterNothing)
{
    struct Case {
        std::string host;
        int32_t port;
        std::string error;
    };
    // The .invalid domain is reserved and does not resolve. The ports lie just outside the range
    // of 0 to 65535 on either side.
    const Case cases[] = {
        { "nonexistent.invalid", 20202, "Host nonexistent.invalid does not resolve" },
        { "127.0.0.1", -1, "Port -1 is out of range" },
        { "127.0.0.1", 65536, "Port 65536 is out of range" },
    };
    for (const Case& c : cases) {
        try {
            TCP::CreateConnection(c.host, c.port, Recorder());
            ADD_FAILURE() << c.host << " " << c.port << " did not raise";
        } catch (const LinkError& e) {
            // Compares only the beginning, so the message may go on with further detail.
            EXPECT_EQ(std::string(e.what()).substr(0, c.error.size()), c.error);
        }
    }
    EXPECT_TRUE(TCP::connections.empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(TcpTest, UpdateWalksEveryLinkAndDestroyClosesThem)
{
    // The registry is keyed by address, so a second link needs a server on another port.
    test::LoopbackServer second;
    Connect();
    auto other = TCP::CreateConnection("127.0.0.1", second.Port(), Recorder());
    test::LoopbackPeer otherPeer = second.Accept();
    peer.Send(Frame(1, { 1 }));
    otherPeer.Send(Frame(2, { 2 }));
    TCP::Update();
    ASSERT_EQ(events.size(), 2u);
    // The order in which links are visited is left open: types 1 and 2 add up to 3 either way.
    EXPECT_EQ(events[0].type + events[1].type, 3);

    // The test still holds both links, so the sockets must be closed by Destroy itself and not by
    // the release of the last reference.
    TCP::Destroy();
    EXPECT_TRUE(TCP::connections.empty());
    EXPECT_FALSE(conn->IsConnected());
    EXPECT_FALSE(other->IsConnected());
    EXPECT_TRUE(peer.PeerClosed());
    EXPECT_TRUE(otherPeer.PeerClosed());
}

TEST_F(TcpTest, HandlerMayDestroyTheRegistry)
{
    conn = TCP::CreateConnection("127.0.0.1", server->Port(), [this](const Endpoint* from, InPacket* p) {
        events.push_back({ !from || !p, p ? p->GetType() : uint8_t(0), {}, 0, {} });
        TCP::Destroy();
    });
    peer = server->Accept();
    std::weak_ptr<TCP::Connection> watch = conn;
    // Leaves the registry as the owner. When the handler clears it, the link has to outlive the
    // update that is still running on it, and yet be gone once that update returns.
    conn = nullptr;
    peer.Send(Concat({ Frame(1, {}), Frame(2, {}) }));
    TCP::Update();
    ASSERT_EQ(events.size(), 1u) << "nothing is delivered after the link was closed";
    EXPECT_EQ(events[0].type, 1);
    EXPECT_TRUE(watch.expired());
}

// Works on the socket class directly, with no link or registry in between.
TEST(TcpSocketTest, SendToAResetLinkRaisesInsteadOfKillingTheProcess)
{
    test::LoopbackServer server;
    TcpSocket s = TcpSocket::Connect({ 0x7F000001, server.Port() }, 1s);
    test::LoopbackPeer peer = server.Accept();
    // Closing with linger 0 resets the link.
    linger l { 1, 0 };
    ::setsockopt(peer.Handle(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    peer.Close();
    const uint8_t byte = 0;
    // The reset may not have been noticed at the first send, so sending repeats until one fails.
    // It must surface as an exception, not as the signal that ends a process writing to a broken
    // connection.
    EXPECT_THROW(
        {
            for (int i = 0; i < 100; ++i)
                s.Send({ &byte, 1 });
        },
        LinkError);
    // After the failure the socket polls as readable with 0 bytes available.
    auto ready = s.Poll();
    EXPECT_TRUE(ready.readable);
    EXPECT_EQ(ready.available, 0u);
}

} // namespace
} // namespace norvash
