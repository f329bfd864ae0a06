// Recording a live link into files, against a real loopback server, read back with the replay's
// own file reader.
#include "net/Recorder.h"

#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "net/PacketType.h"
#include "net/TCP.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace norvash {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Builds a wire frame by hand: a mark byte, the type, the payload length in two bytes with the low
// one first, then the payload. A payload of 300 bytes (0x012C) gives the length bytes 0x2C, 0x01.
// The length must stay within 65535, since higher bits are dropped.
Bytes Frame(uint8_t type, Bytes payload = {})
{
    Bytes f(4 + payload.size());
    f[0] = 0x2A;
    f[1] = type;
    f[2] = uint8_t(payload.size());
    f[3] = uint8_t(payload.size() >> 8);
    std::copy(payload.begin(), payload.end(), f.begin() + 4);
    return f;
}

struct Record {
    int32_t time;
    Bytes frame;
    friend bool operator==(const Record&, const Record&) = default;
};

// Reads time and frame in pairs and stops at the first result other than Ok, so a time stamp
// without a whole frame after it adds no record. The buffer is reused, and only its first length
// bytes go into a record.
std::vector<Record> ReadRecording(const fs::path& file)
{
    std::vector<Record> records;
    RecordingReader reader(file);
    Bytes buffer(RecordingReader::kMaxFrame);
    int32_t time = 0;
    while (reader.ReadTime(time) == RecordingReader::Result::Ok) {
        size_t length = 0;
        if (reader.ReadFrame(buffer, length) != RecordingReader::Result::Ok)
            break;
        records.push_back({ time, Bytes(buffer.begin(), buffer.begin() + length) });
    }
    return records;
}

class RecorderTest : public test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Names the folder without creating it, which lets a test check whether recording made it.
        Recorder::folder = folder.Path() / "rec";
    }
    void TearDown() override
    {
        // The links are closed while the folder setting and the engine are still in place.
        TCP::Destroy();
        Recorder::folder.reset();
        EngineFixture::TearDown();
    }

    // One frame of the loop, with the links polled in it as the controller does.
    void Step()
    {
        FrameLoop::RunFrame();
        TCP::Update();
    }

    // Accepts right after connecting, so peers.back() is the server end of the link just returned.
    // The handler counts packets but not losses, which arrive with a null packet.
    std::shared_ptr<BaseConnection> Connect(test::LoopbackServer& server)
    {
        auto conn = Recorder::CreateConnection(
            "127.0.0.1", server.Port(), [this](const Endpoint*, InPacket* packet) { received += packet ? 1 : 0; });
        peers.push_back(std::make_unique<test::LoopbackPeer>(server.Accept()));
        return conn;
    }

    // Declared before peers, and so destroyed after them.
    test::TempFolder folder { "record" };
    std::vector<std::unique_ptr<test::LoopbackPeer>> peers;
    int received = 0;
};

TEST_F(RecorderTest, BothDirectionsAreWrittenAsTheyHappenStampedWithTheGameClock)
{
    test::LoopbackServer server;
    Step();
    auto conn = Connect(server); // the link opens at 33 ms
    OutPacket init(PacketType::init);
    init.GetWriter().WriteInt32(5);
    conn->Send(std::move(init));
    // The init packet was queued at 33 ms and is recorded with that time, although it can leave
    // only in this later update.
    Step();
    Step(); // 100 ms
    Bytes gui = Frame(PacketType::gui, { 1, 'a' });
    Bytes empty = Frame(PacketType::alert);
    peers[0]->Send(gui);
    peers[0]->Send(empty);
    Step(); // 133 ms
    ASSERT_EQ(received, 2);
    OutPacket key(PacketType::key);
    key.writeString("A");
    key.GetWriter().WriteByte(1);
    conn->Send(std::move(key));

    // Read while the link is still open: every record is on disk as soon as it is made.
    const fs::path file = folder.Path() / "rec" / "000001";
    EXPECT_EQ(
        ReadRecording(file), (std::vector<Record> { { 33, Frame(PacketType::time) }, { 133, gui }, { 133, empty } }))
        << "an empty time frame marks when the link opened";
    EXPECT_EQ(ReadRecording(folder.Path() / "rec" / "sent" / "000001"),
        (std::vector<Record> {
            { 33, Frame(PacketType::init, { 5, 0, 0, 0 }) }, { 133, Frame(PacketType::key, { 1, 'A', 1 }) } }))
        << "what was sent before the first frame arrived waits for the files";
}

TEST_F(RecorderTest, EachConnectionGetsTheNextNumberAndOneThatReceivedNothingLeavesNoFile)
{
    fs::create_directories(folder.Path() / "rec");
    // An existing recording sets where numbering goes on: 41 is taken, so the next file is 000042.
    test::TempFolder::Write(folder.Path() / "rec" / "000041", "");
    test::LoopbackServer server;

    auto silent = Connect(server);
    silent->Send(OutPacket(PacketType::init));
    Step();
    // The silent link ends without having received a frame, so it uses up no number and the next
    // link becomes 000042.
    TCP::Destroy();
    silent.reset();

    auto first = Connect(server);
    peers.back()->Send(Frame(PacketType::gui, { 0 }));
    Step();
    TCP::Destroy();
    auto second = Connect(server);
    peers.back()->Send(Frame(PacketType::gui, { 0 }));
    Step();

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path() / "rec"))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted; digits come before "sent".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "000041", "000042", "000043", "sent" }));
    EXPECT_EQ(ReadRecording(folder.Path() / "rec" / "sent" / "000042").size(), 0u)
        << "the silent connection's init went nowhere";
    EXPECT_EQ(test::TempFolder::Read(folder.Path() / "rec" / "000041"), "") << "an earlier file is left alone";
}

TEST_F(RecorderTest, WithoutAFolderTheLinkIsThePlainTcpLink)
{
    // Undoes the setting made in SetUp before the link is created.
    Recorder::folder.reset();
    test::LoopbackServer server;
    auto conn = Connect(server);
    EXPECT_NE(dynamic_cast<TCP::Connection*>(conn.get()), nullptr);
    peers[0]->Send(Frame(PacketType::gui, { 0 }));
    Step();
    EXPECT_EQ(received, 1);
    EXPECT_FALSE(fs::exists(folder.Path() / "rec"));
}

} // namespace
} // namespace norvash
