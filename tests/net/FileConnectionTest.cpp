// The recorded-packet connection over real files in a temporary folder, in the fixed-step loop.
#include "net/FileConnection.h"

#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "engine/scene/Scene.h"
#include "net/PacketType.h"
#include "net/RecordingFile.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace norvash {
namespace {

namespace fs = std::filesystem;

// Builds a whole frame: mark 0x2A, type, payload length as two bytes with the low one first, then
// the payload. A payload of 300 bytes gives 0x2C, 0x01. The length is masked to 16 bits, so a
// payload must stay within 65535 bytes to be described correctly.
std::vector<uint8_t> Frame(uint8_t type, std::vector<uint8_t> payload = {})
{
    std::vector<uint8_t> frame { 0x2A, type, static_cast<uint8_t>(payload.size() & 0xFF),
        static_cast<uint8_t>(payload.size() >> 8) };
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// One entry of a recording. The time is in milliseconds and may be negative, as playback counts
// from the first entry's time; the frame includes its 4 header bytes.
struct Record {
    int32_t time;
    std::vector<uint8_t> frame;
};

// The writer is destroyed on return, before the caller loads the scene that reads the file. A
// failed ASSERT_TRUE leaves this helper but not the test that called it.
void WriteRecording(const fs::path& file, const std::vector<Record>& records)
{
    RecordingWriter writer(file);
    for (const auto& r : records)
        ASSERT_TRUE(writer.Write(r.time, r.frame));
}

// Puts down raw bytes, for files that WriteRecording could not produce. The stream is a temporary,
// so the file is flushed and closed by the end of the statement.
void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// What the handler saw of one delivered frame.
struct Delivery {
    std::string file;
    uint8_t type;
    size_t length;
    double gameTime;
    double realTime;
    std::string endpoint;
};

// Plays recordings from a temporary folder through a scene that holds a FileConnection. The
// handler and the hooks write down what happens instead of acting on it, and the results live in
// the fixture, so they add up across scene reloads.
class FileConnectionTest : public test::EngineFixture {
protected:
    static constexpr const char* kScene = "FileConnectionTest";

    void SetUp() override
    {
        EngineFixture::SetUp();
        FileConnection::folder = folder.Path();
        FileConnection::index = 0;
        // The scene callbacks capture nothing and reach the running test through this pointer. It
        // has to be set before a scene is loaded, since gtest makes a new fixture object for each
        // test.
        current = this;
        Scene::Register(kScene, [] {
            SceneObject& object = Scene::CreateObject("Main");
            FileConnection::Hooks hooks;
            hooks.quit = [] { ++current->quits; };
            hooks.clearWorld = [] { ++current->clears; };
            FileConnection::CreateConnection(
                object,
                [](const Endpoint* remote, InPacket* packet) {
                    ASSERT_TRUE(remote && packet);
                    auto* self = current;
                    // Looked up at each delivery, because every load of the scene creates another
                    // connection and a kept pointer would go stale.
                    FileConnection* conn = Scene::Find("Main")->GetComponent<FileConnection>();
                    // Noted before the throw below, so a frame whose handling fails still counts
                    // as delivered.
                    self->delivered.push_back({ conn->File().filename().string(), packet->GetType(),
                        packet->GetLength(), Time::GameTime(), Time::RealTime(), remote->ToString() });
                    if (packet->GetType() == PacketType::error)
                        throw std::runtime_error("the handler failed");
                },
                std::move(hooks));
        });
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        // The folder, the index and the time scale are static and would otherwise carry over into
        // the next test.
        FileConnection::folder.reset();
        FileConnection::index = 0;
        Time::SetTimeScale(1);
    }

    // The scene is built before Load returns, so tests can check the log and the quit count before
    // running a frame.
    void Start() { Scene::Load(kScene); }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> files;
        for (const auto& d : delivered)
            files.push_back(d.file);
        return files;
    }

    static inline FileConnectionTest* current = nullptr;
    test::TempFolder folder { "replay" };
    std::vector<Delivery> delivered;
    int quits = 0;
    int clears = 0;
};

TEST_F(FileConnectionTest, OneFrameIsDeliveredInTheFirstFrameThenTheNextFileIsLoaded)
{
    WriteRecording(folder / "a", { { 5000, Frame(PacketType::gui, { 1, 'x' }) } });
    Start();
    EXPECT_TRUE(Logged("Packets from " + (folder / "a").string() + " 0"));
    RunFrames(1);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].type, PacketType::gui);
    // 4 header bytes and 2 of payload.
    EXPECT_EQ(delivered[0].length, 6u);
    EXPECT_EQ(delivered[0].endpoint, "0.0.0.0:0") << "the endpoint is present, so the packet is handled as a live one";
    EXPECT_TRUE(Logged("Server time 5000"));
    // The file ended in that frame: the index moved on, the world was emptied, and the reload
    // at the frame's end found no second file.
    EXPECT_EQ(FileConnection::index, 1);
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(quits, 1);
}

// The first stamp, -200, is the zero point: 800 is due at 1 s and 2800 at 3 s of game time. At
// scale 10 the same frames come after 0.1 s and 0.3 s of real time.
TEST_F(FileConnectionTest, FramesAreDueOnTheGameClockCountedFromTheFirstTimeStamp)
{
    for (float scale : { 1.0f, 10.0f }) {
        SCOPED_TRACE(scale);
        delivered.clear();
        // Both passes share one fixture, and the first leaves the index past the file, so the
        // clock, the index and the deliveries start over here.
        FrameLoop::Reset();
        FileConnection::index = 0;
        WriteRecording(folder / "a",
            { { -200, Frame(PacketType::gui, { 0 }) }, { 800, Frame(PacketType::gui, { 0 }) },
                { 2800, Frame(PacketType::gui, { 0 }) }, { 2800, Frame(PacketType::clearCache, { 0 }) } });
        Time::SetTimeScale(scale);
        Start();
        RunSeconds(4);
        ASSERT_EQ(delivered.size(), 4u);
        // The first frame is due at zero but goes out in the first loop step, when the game clock
        // already reads one scaled step.
        EXPECT_NEAR(delivered[0].gameTime, kStep * scale, 1e-9);
        EXPECT_NEAR(delivered[1].gameTime, 1.0, 1e-6);
        EXPECT_NEAR(delivered[2].gameTime, 3.0, 1e-6);
        EXPECT_NEAR(delivered[1].realTime, 1.0 / scale, 1e-6);
        EXPECT_NEAR(delivered[2].realTime, 3.0 / scale, 1e-6);
        EXPECT_EQ(delivered[3].gameTime, delivered[2].gameTime) << "equal time stamps go out together";
        Scene::Clear();
    }
}

// The reconnect frame stands between two others, which shows that it is consumed whole and that
// playback carries on behind it.
TEST_F(FileConnectionTest, ReconnectFramesAreReadAndNotDelivered)
{
    WriteRecording(folder / "a",
        { { 0, Frame(PacketType::gui, { 0 }) }, { 0, Frame(PacketType::reconnect, { 1, 'h', 0x50, 0x00 }) },
            { 0, Frame(PacketType::url, { 1, 'u' }) } });
    Start();
    RunFrames(1);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].type, PacketType::gui);
    EXPECT_EQ(delivered[1].type, PacketType::url);
}

// The three starts share one counter, so the expected quits go 1, 2, 3.
TEST_F(FileConnectionTest, AnEmptyOrMissingFolderStartsTheQuitRoutineAtOnce)
{
    Start();
    EXPECT_EQ(quits, 1) << "empty folder";
    fs::create_directory(folder / "sent");
    WriteRecording(folder / "sent" / "a", { { 0, Frame(PacketType::gui) } });
    Start();
    EXPECT_EQ(quits, 2) << "a folder is not a file of the listing";
    FileConnection::folder = folder / "nowhere";
    Start();
    EXPECT_EQ(quits, 3) << "missing folder";
    // These frames would bring out a reload that had been queued; the world is cleared when a file
    // ends, and here none was opened.
    RunFrames(3);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(clears, 0) << "no reload loop";
}

TEST_F(FileConnectionTest, FilesPlayInNameOrderOneAfterTheOtherAcrossReloads)
{
    // Made out of order, so that the directory's own order is not the name order.
    WriteRecording(folder / "c", { { 0, Frame(PacketType::gui) } });
    WriteRecording(folder / "a", { { 0, Frame(PacketType::gui) }, { 100, Frame(PacketType::gui) } });
    WriteRecording(folder / "b", { { 7, Frame(PacketType::gui) } });
    Start();
    RunSeconds(1);
    EXPECT_EQ(Files(), (std::vector<std::string> { "a", "a", "b", "c" }));
    // Each file that ends moves the index on by one, so it stops one past the last file, and the
    // search for a fourth file causes the single quit.
    EXPECT_EQ(FileConnection::index, 3);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(Logged("Packets from " + (folder / "c").string() + " 2"));
}

// Covers a file too short for its 4-byte time stamp, an empty one, one that breaks off inside a
// frame, one whose handler throws, and a folder among the files. The digits in the names fix the
// order of play.
TEST_F(FileConnectionTest, BrokenFilesEndLikeFilesThatEndedAndTheNextOnePlays)
{
    // Each bad file is followed by a good one named after it.
    WriteBytes(folder / "1-short", { 0x01, 0x02 });
    WriteBytes(folder / "2-empty", {});
    std::vector<uint8_t> inside = Frame(PacketType::gui, { 0 });
    std::vector<uint8_t> bytes = { 0, 0, 0, 0 };
    bytes.insert(bytes.end(), inside.begin(), inside.end());
    // The first record takes 4 + 5 = 9 bytes and this time stamp 4 more, so the broken frame
    // starts at byte 13, the offset in the error line. Its header promises 9 bytes of payload and
    // 2 follow.
    bytes.insert(bytes.end(), { 10, 0, 0, 0, 0x2A, PacketType::gui, 9, 0, 1, 2 });
    WriteBytes(folder / "3-inside-frame", bytes);
    // The second frame must not arrive: the exception ends this file, which is why its name is
    // expected once below.
    WriteRecording(folder / "4-handler-fails", { { 0, Frame(PacketType::error) }, { 0, Frame(PacketType::gui) } });
    fs::create_directory(folder / "5-folder");
    WriteRecording(folder / "6-good", { { 0, Frame(PacketType::gui) } });
    Start();
    RunFrames(12);
    EXPECT_EQ(Files(), (std::vector<std::string> { "3-inside-frame", "4-handler-fails", "6-good" }));
    EXPECT_TRUE(Logged("error: Packets from " + (folder / "1-short").string() + " hold no first time stamp"));
    EXPECT_TRUE(
        Logged("error: Packets from " + (folder / "3-inside-frame").string() + " end inside the frame at byte 13"));
    EXPECT_TRUE(Logged("error: the handler failed"));
    EXPECT_EQ(quits, 1);
    // Five files were played or given up; the folder is not in the listing and takes no index.
    EXPECT_EQ(FileConnection::index, 5);
}

// 65535 bytes of payload and 4 of header make 65539. The small frame behind it shows that reading
// resumed at the right byte.
TEST_F(FileConnectionTest, AFrameAsLongAsTheLengthFieldAllowsIsDeliveredWhole)
{
    WriteRecording(folder / "a",
        { { 0, Frame(PacketType::mic, std::vector<uint8_t>(0xFFFF, 7)) }, { 0, Frame(PacketType::gui, { 0 }) } });
    Start();
    RunFrames(1);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].length, 65539u);
    EXPECT_EQ(delivered[1].type, PacketType::gui);
}

TEST_F(FileConnectionTest, RestartPlaysTheSameFileAgainAndSendDropsEverything)
{
    WriteRecording(folder / "a", { { 0, Frame(PacketType::gui) }, { 2000, Frame(PacketType::gui) } });
    WriteRecording(folder / "b", { { 0, Frame(PacketType::clearCache) } });
    Start();
    RunFrames(2);
    FileConnection* conn = Scene::Find("Main")->GetComponent<FileConnection>();
    // Nothing may come of this packet: the deliveries checked below are those of the file alone.
    conn->Send(OutPacket(PacketType::gui));
    // The span from the first stamp to the last, 2000 ms, in seconds.
    EXPECT_NEAR(conn->Length(), 2.0, 1e-9);
    EXPECT_NEAR(conn->Position(), 2 * kStep, 1e-9);
    conn->Restart();
    RunFrames(2);
    // The frame at time 0 comes once before and once after the restart. The one at 2 s is not
    // reached in either run, so the file does not end and the index stays at 0.
    EXPECT_EQ(Files(), (std::vector<std::string> { "a", "a" }));
    EXPECT_EQ(FileConnection::index, 0);
    EXPECT_EQ(clears, 1);
}

} // namespace
} // namespace norvash
