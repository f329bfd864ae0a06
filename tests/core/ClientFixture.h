#pragma once

#include "app/ClientScene.h"
#include "core/Main.h"
#include "engine/input/InputEvent.h"
#include "engine/input/KeyCode.h"
#include "engine/loop/FramePlatform.h"
#include "engine/services/DevicePlatform.h"
#include "net/InPacket.h"
#include "net/OutPacket.h"
#include "net/PacketType.h"
#include "net/ValueMap.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/GamePeer.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace norvash::test {

// A device with no browser and no screen, that remembers the links it was asked to open.
class RecordingDevice : public DevicePlatform {
public:
    std::vector<std::string> opened;
    std::vector<std::string> PreferredLanguages() override { return { "en" }; }
    bool OpenUrl(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
    void ApplyOrientation(ScreenOrientation) override { }
};

// A platform for tests: no window and no drawing; each frame starts the input state afresh and
// applies the events the test queued, as a real platform applies the frame's events.
class QueuedInputPlatform : public FramePlatform {
public:
    void QueueKey(KeyCode key, bool down);
    void QueuePointer(InputEvent::Kind kind, Vec2 topLeft);
    void QueueText(std::string text);
    bool PollEvents() override;
    void Draw() override { }
    double Now() override { return 0; }
    void Sleep(double) override { }

private:
    std::vector<InputEvent> queued_;
};

// The whole client scene against a scripted game server on loopback: a fresh data folder per
// test, the built resources, and the server's end of the link once the client has connected.
class ClientFixture : public EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the scene (Main starts up) connected to the test server, and accepts the link.
    void StartClient();
    // Runs frames until the server has received a frame, or the limit passes.
    std::optional<GamePeer::Frame> NextFrame(int maxFrames = 60);
    // Runs frames until every frame that will leave has left, and returns them.
    std::vector<GamePeer::Frame> FramesAfter(int frames);
    // Runs past the client's first flush of GUI changes and drops what the server has received,
    // so that what it receives next is the test's doing.
    void PassFirstFlush();
    // StartClient, the init message taken, then PassFirstFlush.
    void StartPastFirstFlush();
    // The gui key paths (with "=VALUE" when a value came) and the keys ("key NAME FLAG") of
    // frames, in arrival order.
    static std::vector<std::string> Describe(const std::vector<GamePeer::Frame>& frames);

    static OutPacket Gui(const std::string& path);
    static OutPacket Gui(const std::string& path, int16_t index, const Value& value);

    TempFolder dataFolder { "client" };
    std::filesystem::path dataDir = dataFolder.Path();
    LoopbackServer server;
    std::unique_ptr<GamePeer> peer;
    RecordingDevice device;
    QueuedInputPlatform input;
};

// The payload of a frame as a packet to read.
struct ReadFrame {
    explicit ReadFrame(const GamePeer::Frame& f)
        : frame(f.frame)
        , packet(std::span<const uint8_t>(frame))
    { }
    std::vector<uint8_t> frame;
    InPacket packet;
};

} // namespace norvash::test
