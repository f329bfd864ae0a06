/*
 * Runs the client scene against a loopback server and checks what Main sends, how it handles the
 * server's messages, and how it ends when the link or the start-up fails. Tests on a live link
 * first take the init message off it, then queue packets on the peer and run frames, since the
 * client acts on them only while frames run. The per-frame tests also pass the first flush of GUI
 * changes, so that the frames they collect come from their own changes and keys. Settings and the
 * scene's Main are reached through statics, so a setting meant for start-up must be stored before
 * the client starts.
 */
#include "core/Main.h"
#include "assets/Loader.h"
#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "net/TCP.h"
#include "settings/Props.h"
#include "tests/core/ClientFixture.h"

#include <gtest/gtest.h>

namespace norvash {
namespace {

using test::ReadFrame;

class MainTest : public test::ClientFixture {
protected:
    // The client has started and its init message has reached the server.
    void StartAndReadInit()
    {
        StartClient();
        auto init = NextFrame();
        ASSERT_TRUE(init);
        ASSERT_EQ(init->type, PacketType::init);
        // ReadFrame copies the frame's bytes and its packet reads from that copy, so r has to stay
        // alive until the map has been read.
        ReadFrame r(*init);
        initMap.Read(r.packet);
    }
    ValueMap initMap;

    // Keeps the map's own order and any repeated key, which lets the tests check both position and
    // duplicates.
    static std::vector<std::string> Keys(const ValueMap& map)
    {
        std::vector<std::string> keys;
        for (const auto& e : map)
            keys.push_back(e.key);
        return keys;
    }
};

TEST_F(MainTest, InitMessageHoldsTheStoredSettingsThenTheDeviceFacts)
{
    StartAndReadInit();
    auto keys = Keys(initMap);
    ASSERT_GE(keys.size(), 5u);
    // The size check above keeps end() - 5 inside the vector. Only the tail is compared, because
    // the number of stored settings ahead of it is not fixed here.
    std::vector<std::string> tail(keys.end() - 5, keys.end());
    EXPECT_EQ(tail, (std::vector<std::string> { "version", "platform", "id", "width", "height" }));
    EXPECT_EQ(initMap.Get("platform"), Value("android"));
    EXPECT_EQ(initMap.Get("width"), Value(int32_t { 1080 }));
    EXPECT_EQ(initMap.Get("gui"), Value("Flat/"));
    EXPECT_EQ(initMap.Get("port"), Value(int32_t { 20202 }));
    EXPECT_TRUE(LoggedPrefix("Got pref gui Flat/"));
}

TEST_F(MainTest, ADeviceFactReplacesAStoredSettingOfTheSameNameInPlace)
{
    // Stored before the client starts, because the init message is built during start-up. The 7
    // must give way to the device's 1080, with a single width key left and height still last.
    Props::Set("width", Value(int32_t { 7 }));
    StartAndReadInit();
    EXPECT_EQ(initMap.Get("width"), Value(int32_t { 1080 }));
    auto keys = Keys(initMap);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "width"), 1);
    EXPECT_EQ(keys.back(), "height");
}

TEST_F(MainTest, GuiMessagesReachTheRootNodeWithAndWithoutIndexAndValue)
{
    StartAndReadInit();
    peer->Send(Gui("a..b"));
    peer->Send(Gui("menu", 2, Value("x")));
    RunFrames(1);
    // The logged line ends with the index and then the value, so a path alone leaves -1 and a
    // trailing space, while index 2 with "x" ends in "2 x".
    EXPECT_TRUE(Logged("GUINode.Set a 0 -1 ")) << "a path alone: index -1, no value";
    EXPECT_TRUE(Logged("GUI menu x"));
    EXPECT_TRUE(Logged("GUINode.Set menu 0 2 x"));
}

TEST_F(MainTest, TheLoadingScreenIsOutOfTheServersReach)
{
    StartAndReadInit();
    peer->Send(Gui("LoadingScreen"));
    peer->Send(Gui("Nodes"));
    RunFrames(2);
    EXPECT_TRUE(Main::instance->loadingScreen) << "no GUI message can destroy it";
    EXPECT_FALSE(FrameLoop::QuitRequested());
}

TEST_F(MainTest, PrefKeyClearCacheAndUrlAreHandledByMain)
{
    StartAndReadInit();
    OutPacket pref(PacketType::pref);
    pref.writeString("volume");
    pref.writeValue(Value(int32_t { 5 }));
    peer->Send(std::move(pref));
    // The frame between the two pref messages lets the stored 5 be seen before the second message
    // removes it.
    RunFrames(1);
    EXPECT_EQ(Props::Get("volume", Value()), Value(int32_t { 5 }));

    OutPacket remove(PacketType::pref);
    remove.writeString("volume");
    peer->Send(std::move(remove));
    RunFrames(1);
    EXPECT_TRUE(Props::Get("volume", Value()).IsNull()) << "a pref without a value removes the setting";

    // Flag 1 adds a key to the watched set and 0 takes it out. Space stays, A is added and removed
    // again, and LeftApple leaves no entry, so the set ends as Space alone.
    for (auto [name, flag] :
        { std::pair { "Space", 1 }, std::pair { "A", 1 }, std::pair { "A", 0 }, std::pair { "LeftApple", 1 } }) {
        OutPacket key(PacketType::key);
        key.writeString(name);
        key.GetWriter().WriteByte(static_cast<uint8_t>(flag));
        peer->Send(std::move(key));
    }
    RunFrames(1);
    EXPECT_EQ(Main::instance->keys, (std::set<KeyCode> { KeyCode::Space }));

    // Indexing alone creates the entries, which is enough to show that clearing by the prefix
    // "ui/" drops the first and keeps the second.
    Loader::cache["ui/a.png"];
    Loader::cache["world/b.png"];
    OutPacket clear(PacketType::clearCache);
    clear.writeString("ui/");
    peer->Send(std::move(clear));
    OutPacket url(PacketType::url);
    url.writeString("https://example.org/rules");
    peer->Send(std::move(url));
    // Sent after the https link, so a single entry in device.opened shows that the file link was
    // not passed on to the device.
    OutPacket badUrl(PacketType::url);
    badUrl.writeString("file:///etc/passwd");
    peer->Send(std::move(badUrl));
    RunFrames(1);
    EXPECT_FALSE(Loader::cache.count("ui/a.png"));
    EXPECT_TRUE(Loader::cache.count("world/b.png"));
    EXPECT_EQ(device.opened, (std::vector<std::string> { "https://example.org/rules" }));
}

TEST_F(MainTest, IgnoredTypesAreLoggedAndLeaveTheLinkUp)
{
    StartAndReadInit();
    for (uint8_t type : { 2, 15, 30, 40, 99 }) {
        OutPacket p(type);
        p.writeString("anything");
        peer->Send(std::move(p));
    }
    RunFrames(3);
    EXPECT_TRUE(LoggedPrefix("Packet 40 "));
    EXPECT_TRUE(LoggedPrefix("Packet 99 "));
    EXPECT_FALSE(FrameLoop::QuitRequested());
    EXPECT_NE(Main::instance, nullptr);
}

TEST_F(MainTest, ReconnectReachesASecondServerWithoutReadingTheSettings)
{
    StartAndReadInit();
    test::LoopbackServer second;
    Props::Set("port", Value(int32_t { 1 })); // Would fail if it were read.
    // The message carries the host as a string and then the port as 16 bits; Main::port must end
    // up holding that port, not the stored 1.
    OutPacket reconnect(PacketType::reconnect);
    reconnect.writeString("127.0.0.1");
    reconnect.GetWriter().WriteUInt16(second.Port());
    peer->Send(std::move(reconnect));
    RunFrames(2);
    EXPECT_EQ(Main::port, second.Port());
    EXPECT_TRUE(Logged("Reconnect 127.0.0.1 " + std::to_string(second.Port())));
    test::GamePeer secondPeer(second.Accept());
    std::optional<test::GamePeer::Frame> init;
    // The limit of 30 frames makes a missing init message fail the check below instead of looping
    // forever.
    for (int i = 0; i < 30 && !init; ++i) {
        RunFrames(1);
        init = secondPeer.Poll();
    }
    ASSERT_TRUE(init);
    EXPECT_EQ(init->type, PacketType::init);
    EXPECT_TRUE(peer->Socket().PeerClosed()) << "the old link closes with the old controller";
}

TEST_F(MainTest, LostLinkWritesTheFallbackServerAndQuitsTwoSecondsLater)
{
    StartAndReadInit();
    Props::Set("host", Value("elsewhere.example"));
    peer->Socket().Close();
    RunFrames(2);
    EXPECT_EQ(Props::Get("host", Value()), Value("127.0.0.1"));
    EXPECT_EQ(Props::Get("port", Value()), Value(int32_t { 20202 }));
    // Read after the two frames in which the client notices the closed link, so the measured wait
    // can fall slightly short of 2 s; the tolerance of 0.1 covers that. The 5 s bound ends the
    // loop if no quit comes.
    double lostAt = Time::GameTime();
    while (!FrameLoop::QuitRequested() && Time::GameTime() < lostAt + 5)
        RunFrames(1);
    EXPECT_TRUE(FrameLoop::QuitRequested());
    EXPECT_NEAR(Time::GameTime() - lostAt, 2.0, 0.1);
}

TEST_F(MainTest, StartUpThatCannotResolveTheHostQuits)
{
    // The .invalid domain is reserved and does not resolve. The scene is loaded directly, as
    // StartClient would go on to accept a link that is not coming.
    Main::host = "no-such-host.invalid";
    Main::port = 20202;
    Scene::Load(ClientScene::kName);
    RunSeconds(2.2);
    EXPECT_TRUE(FrameLoop::QuitRequested());
    EXPECT_TRUE(LoggedPrefix("error: "));
}

TEST_F(MainTest, StoredPortOutsideTheRangeIsAStartUpError)
{
    Props::Set("host", Value("127.0.0.1"));
    Props::Set("port", Value(int32_t { 70000 }));
    Scene::Load(ClientScene::kName);
    // Checked before any frame has run: 70000 is above 65535, the highest port, and is reported
    // while the scene loads. The quit follows about 2 s later, hence the run of 2.2 s.
    EXPECT_TRUE(LoggedPrefix("error: The setting port holds 70000"));
    RunSeconds(2.2);
    EXPECT_TRUE(FrameLoop::QuitRequested());
}

// The per-frame work: GUI changes, flushes and watched keys.
class MainFrameTest : public MainTest {
protected:
    void SetUp() override
    {
        MainTest::SetUp();
        StartAndReadInit();
        PassFirstFlush();
    }
};

// A second change to a path replaces its value but keeps its place: a.text is recorded as 1, then
// b.ok, then a.text as 3, and the server gets a.text=3 ahead of b.ok.
TEST_F(MainFrameTest, ChangesCoalescePerKeyPathInFirstRecordedOrder)
{
    Main& main = *Main::instance;
    main.ChangeGUI("a.text", Value("1"));
    main.ChangeGUI("b.ok", Value());
    main.ChangeGUI("a.text", Value("3"));
    auto frames = FramesAfter(12);
    EXPECT_EQ(Describe(frames), (std::vector<std::string> { "a.text=3", "b.ok" }));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].frame.size(), 4u + 1 + 4) << "a click ends right after its key path";
}

TEST_F(MainFrameTest, FlushesEveryQuarterSecondOfRealTime)
{
    Main& main = *Main::instance;
    // Each flush comes in the first frame that begins at least 0.25 s after the last one.
    auto flushGaps = [&](int frames) {
        std::vector<double> gaps;
        // A flush is seen as a change of lastUI between frames. The first gap counts from the
        // flush before the call, so it is a full interval too.
        double last = main.lastUI;
        for (int i = 0; i < frames; ++i) {
            RunFrames(1);
            if (main.lastUI != last) {
                gaps.push_back(main.lastUI - last);
                last = main.lastUI;
            }
        }
        return gaps;
    };
    for (double gap : flushGaps(40))
        EXPECT_TRUE(gap >= 0.25 && gap < 0.25 + kStep) << gap;
    Time::SetTimeScale(0);
    auto paused = flushGaps(40);
    EXPECT_GE(paused.size(), 4u) << "the flush clock is the real-time clock, not the paused game clock";
}

// The text was changed before the key went down, so the server must receive it first, without
// waiting for the next timed flush. Otherwise it would act on the key with the old text.
TEST_F(MainFrameTest, AWatchedKeyFlushesChangesFirstAndReportsItsRelease)
{
    Main& main = *Main::instance;
    // Set directly, in place of the key messages with which the server fills this set.
    main.keys = { KeyCode::Space, KeyCode::A };
    main.ChangeGUI("chat.text", Value("hi"));
    input.QueueKey(KeyCode::Space, true);
    RunFrames(1);
    input.QueueKey(KeyCode::Space, false);
    RunFrames(1);
    // A key the server stops watching while it is held gets no release.
    input.QueueKey(KeyCode::A, true);
    RunFrames(1);
    main.keys.erase(KeyCode::A);
    input.QueueKey(KeyCode::A, false);
    auto frames = FramesAfter(6);
    EXPECT_EQ(Describe(frames), (std::vector<std::string> { "chat.text=hi", "key Space 1", "key Space 0", "key A 1" }));
    EXPECT_TRUE(Logged("Send key Space True"));
}

TEST_F(MainFrameTest, WhileAnInputFieldHasFocusOnlyLetterKeysGoUnreported)
{
    Main& main = *Main::instance;
    main.keys = { KeyCode::Space, KeyCode::A };
    SceneObject& fieldObject = main.canvas->Object().AddChild("field");
    fieldObject.GetRect();
    auto& field = fieldObject.AddComponent<InputField>();
    field.ActivateInputField();
    ASSERT_TRUE(Main::IsPointerFocusedInputField());
    input.QueueKey(KeyCode::A, true);
    input.QueueKey(KeyCode::Space, true);
    RunFrames(1);
    // These releases are only queued here; the frames that FramesAfter runs apply them.
    input.QueueKey(KeyCode::A, false);
    input.QueueKey(KeyCode::Space, false);
    auto frames = FramesAfter(6);
    EXPECT_EQ(Describe(frames), (std::vector<std::string> { "key Space 1", "key Space 0" }))
        << "a letter pressed while typing is not reported, so its release is not either";
}

// Both requests come before the next frame, which does the rebuilding, so they must merge into a
// single logged rebuild.
TEST_F(MainFrameTest, SameRectangleAskedTwiceIsRebuiltOnce)
{
    Main& main = *Main::instance;
    SceneObject& panel = main.canvas->Object().AddChild("panel");
    panel.GetRect();
    main.AddUIRebuild(panel);
    main.AddUIRebuild(panel);
    RunFrames(1);
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "Rebuild ui panel"), 1);
}

} // namespace
} // namespace norvash
