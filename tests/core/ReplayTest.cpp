// The client in replay mode: the whole scene playing recorded files from a temporary folder,
// driven by the keys of its timeline, in the fixed-step loop.
#include "core/Main.h"
#include "core/ReplayPlatform.h"
#include "core/ReplayTimeline.h"
#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "engine/scene/Scene.h"
#include "net/FileConnection.h"
#include "net/RecordingFile.h"
#include "net/TCP.h"
#include "tests/core/ClientFixture.h"

#include <gtest/gtest.h>

namespace norvash {
namespace {

namespace fs = std::filesystem;

// Turns a packet into the bytes of a finished frame for a recording. Bytes 2 and 3 take the
// payload length, which leaves out the 4 header bytes, low byte first: a frame of 304 bytes has a
// payload of 300, or 0x012C, stored as 2C 01.
std::vector<uint8_t> Sealed(OutPacket packet)
{
    std::vector<uint8_t> frame(packet.GetBuffer().begin(), packet.GetBuffer().begin() + packet.GetLength());
    frame[2] = static_cast<uint8_t>((frame.size() - 4) & 0xFF);
    frame[3] = static_cast<uint8_t>((frame.size() - 4) >> 8);
    return frame;
}

// Writes the strings in the order given; a caller can append further fields, as the notification
// below does with its number.
OutPacket Strings(uint8_t type, std::initializer_list<const char*> strings)
{
    OutPacket p(type);
    for (const char* s : strings)
        p.writeString(s);
    return p;
}

// A platform that counts its draws.
class CountingPlatform : public test::QueuedInputPlatform {
public:
    int draws = 0;
    void Draw() override { ++draws; }
};

class ReplayTest : public test::ClientFixture {
protected:
    // A set folder puts the client in replay mode, so it must be in place before a test loads the
    // scene. Frames run on this fixture's platform, which is why Press queues its keys there and
    // not on input.
    void SetUp() override
    {
        ClientFixture::SetUp();
        FileConnection::folder = packets.Path();
        FileConnection::index = 0;
        ReplayTimeline::Reset();
        FrameLoop::SetPlatform(&platform);
    }
    // The folder, index, timeline state and time scale are static and outlive the test; a folder
    // left behind would make a later client replay files instead of connecting.
    void TearDown() override
    {
        ClientFixture::TearDown();
        FileConnection::folder.reset();
        FileConnection::index = 0;
        ReplayTimeline::Reset();
        Time::SetTimeScale(1);
    }

    // Record times are in milliseconds. The records are taken by value so that each packet can be
    // moved into its frame.
    void Write(const std::string& name, std::vector<std::pair<int32_t, OutPacket>> records)
    {
        RecordingWriter writer(packets / name);
        for (auto& [time, packet] : records)
            ASSERT_TRUE(writer.Write(time, Sealed(std::move(packet))));
    }
    // A file long enough to play with: frames at 0, 1 s and 100 s.
    void WriteLongFile()
    {
        std::vector<std::pair<int32_t, OutPacket>> records;
        records.emplace_back(0, Gui("a"));
        records.emplace_back(1000, Gui("b"));
        records.emplace_back(100000, Gui("c"));
        Write("000001", std::move(records));
    }
    // Runs exactly one frame, with the key down. The release waits for the next frame, so pressing
    // the same key twice applies the release and then the new press together.
    void Press(KeyCode key)
    {
        platform.QueueKey(key, true);
        RunFrames(1);
        platform.QueueKey(key, false);
    }
    FileConnection* Connection() const { return Main::instance->Object().GetComponent<FileConnection>(); }
    // Null when Main's object has no timeline, which is the case on a live link.
    ReplayTimeline* Timeline() const { return Main::instance->Object().GetComponent<ReplayTimeline>(); }

    test::TempFolder packets { "packets" };
    CountingPlatform platform;
};

TEST_F(ReplayTest, NoLinkIsOpenedAndUrlsAndNotificationsAreOnlyLogged)
{
    std::vector<std::pair<int32_t, OutPacket>> records;
    records.emplace_back(0, Strings(PacketType::url, { "https://example.org/" }));
    OutPacket notification = Strings(PacketType::notification, { "Title", "Text" });
    notification.GetWriter().WriteInt32(0);
    records.emplace_back(0, std::move(notification));
    records.emplace_back(0, Gui("lobby", -1, Value("x")));
    Write("000001", std::move(records));
    Scene::Load(ClientScene::kName);
    RunFrames(2);
    EXPECT_TRUE(TCP::connections.empty());
    // Accept gives up after 100 ms and throws, which here is the wanted result.
    EXPECT_THROW(server.Accept(std::chrono::milliseconds(100)), std::runtime_error) << "nobody connected";
    EXPECT_FALSE(LoggedPrefix("Got pref ")) << "no init message was built";
    EXPECT_TRUE(Logged("Replay url https://example.org/"));
    EXPECT_TRUE(Logged("Replay notification Title Text 0"));
    EXPECT_TRUE(device.opened.empty());
    EXPECT_TRUE(Logged("GUI lobby x")) << "other messages are handled as live ones";
}

TEST_F(ReplayTest, PauseSpeedAndTheTenfoldKeyShareOneTimeScale)
{
    WriteLongFile();
    Scene::Load(ClientScene::kName);
    RunFrames(1);
    struct Case {
        KeyCode key;
        float scale;
    };
    // The rows build on each other, so their order matters. The scale is 0 while paused, otherwise
    // the speed, times ten if T is on. T pressed during the pause still switches the factor off,
    // so resuming gives 2 and not 20. The speed halves down to 0.25 and stays there; T then gives
    // 2.5.
    const Case cases[] = {
        { KeyCode::T, 10 },
        { KeyCode::T, 1 },
        { KeyCode::RightBracket, 2 },
        { KeyCode::T, 20 },
        { KeyCode::Space, 0 },
        { KeyCode::T, 0 },
        { KeyCode::Space, 2 },
        { KeyCode::LeftBracket, 1 },
        { KeyCode::LeftBracket, 0.5f },
        { KeyCode::LeftBracket, 0.25f },
        { KeyCode::LeftBracket, 0.25f },
        { KeyCode::T, 2.5f },
    };
    for (const Case& c : cases) {
        Press(c.key);
        EXPECT_FLOAT_EQ(Time::TimeScale(), c.scale) << Input::NameOf(c.key);
    }
    // From 0.25, six doublings reach 16 and the other four change nothing. T is still on, so the
    // caption reads 160x.
    for (int i = 0; i < 10; ++i)
        Press(KeyCode::RightBracket);
    EXPECT_FLOAT_EQ(ReplayTimeline::speed, 16);
    const std::string caption = Timeline()->Caption();
    EXPECT_EQ(caption.rfind("000001   ", 0), 0u) << caption;
    EXPECT_NE(caption.find(" / 100.0 s   160x"), std::string::npos) << "16x, ten-fold: " << caption;
}

TEST_F(ReplayTest, PausingHoldsTheReplayAndRightStepsOneFrame)
{
    WriteLongFile();
    Scene::Load(ClientScene::kName);
    RunFrames(1);
    Press(KeyCode::Space);
    const double held = Time::GameTime();
    RunFrames(60);
    EXPECT_EQ(Time::GameTime(), held);
    EXPECT_FALSE(Logged("Server time 1000"));
    EXPECT_NE(Timeline()->Caption().find("paused"), std::string::npos);
    EXPECT_TRUE(Timeline()->Shown()) << "the strip stays while paused";

    // While paused this key steps a single frame; during play it seeks ahead instead. The extra
    // frames show that the pause holds again after the step.
    Press(KeyCode::RightArrow);
    RunFrames(3);
    EXPECT_NEAR(Time::GameTime(), held + kStep, 1e-9) << "one frame at the chosen speed, then paused again";
    EXPECT_FLOAT_EQ(Time::TimeScale(), 0);

    Press(KeyCode::Space);
    RunSeconds(1);
    EXPECT_TRUE(Logged("Server time 1000"));
    RunSeconds(ReplayTimeline::kShowSeconds);
    EXPECT_FALSE(Timeline()->Shown()) << "the strip goes a few seconds after the last control";
}

TEST_F(ReplayTest, SeekingRunsTheClockAheadWithoutDrawing)
{
    WriteLongFile();
    ReplayPlatform replayPlatform(platform);
    FrameLoop::SetPlatform(&replayPlatform);
    Scene::Load(ClientScene::kName);
    RunFrames(2);
    // Taken before the key press, because the frame that Press runs already belongs to the seek
    // and must not be drawn.
    const int drawn = platform.draws;
    Press(KeyCode::RightArrow);
    EXPECT_TRUE(ReplayTimeline::Seeking());
    int frames = 0;
    while (ReplayTimeline::Seeking() && frames < 100) {
        RunFrames(1);
        ++frames;
    }
    EXPECT_FALSE(ReplayTimeline::Seeking());
    // The seek covers about 5 s in at most 20 frames, counting the one in Press, so each advances
    // the clock by about a quarter of a second or more on average. The wide tolerance on the
    // position below allows for such steps.
    EXPECT_LT(frames, 20);
    EXPECT_EQ(platform.draws, drawn + 1) << "only the frame that ended the seek was drawn";
    EXPECT_NEAR(Connection()->Position(), 5 + 2 * kStep, 0.6);
    EXPECT_TRUE(Logged("Server time 1000"));
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1);
    // replayPlatform is local to this test, so the loop must let go of it before it is destroyed;
    // TearDown still has to run.
    FrameLoop::SetPlatform(&platform);
}

TEST_F(ReplayTest, HomeRestartsTheCurrentFileAndTheLastFileEndsWithTheQuitRoutine)
{
    std::vector<std::pair<int32_t, OutPacket>> records;
    records.emplace_back(0, Gui("a"));
    records.emplace_back(500, Gui("b"));
    Write("000001", std::move(records));
    Scene::Load(ClientScene::kName);
    RunFrames(3);
    Press(KeyCode::Home);
    RunFrames(2);
    // The line is logged each time the file is opened: once at the start and once more for Home,
    // which leaves the index at 0.
    const std::string opened = "Packets from " + (packets / "000001").string() + " 0";
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), opened), 2);
    EXPECT_EQ(FileConnection::index, 0);

    // The recording ends at 0.5 s, so this run passes its end and moves the index to 1, where
    // there is no file. The 2 s wait has begun but is not over, so no quit is requested yet.
    RunSeconds(1);
    EXPECT_EQ(FileConnection::index, 1);
    EXPECT_FALSE(FrameLoop::QuitRequested());
    EXPECT_EQ(Timeline()->Caption(), "no more files   1x");
    RunSeconds(2.1);
    EXPECT_TRUE(FrameLoop::QuitRequested()) << "Disconnect for 2 s, then the end";
}

TEST_F(ReplayTest, TheTenfoldKeyDoesNothingOnALiveLink)
{
    // Undoes the replay mode chosen in SetUp, so that StartClient opens a real link to the test
    // server.
    FileConnection::folder.reset();
    StartClient();
    Press(KeyCode::T);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1);
    EXPECT_EQ(Main::instance->Object().GetComponent<ReplayTimeline>(), nullptr);
}

} // namespace
} // namespace norvash
