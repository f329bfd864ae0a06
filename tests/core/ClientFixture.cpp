/*
 * Runs the real client inside the test process, with a local server standing at the other end of
 * its connection. Input is queued by the test and reaches the client when the frame loop polls,
 * while messages from the client are read through peer. SetUp resets the process-wide state that
 * tests share, and StartClient must come before any helper that reads from peer.
 */
#include "tests/core/ClientFixture.h"

#include "assets/Loader.h"
#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/Screen.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/services/DataFolder.h"
#include "engine/services/DeviceInfo.h"
#include "engine/services/PersistentStore.h"
#include "net/TCP.h"

#include <cstdlib>

namespace norvash::test {

void QueuedInputPlatform::QueueKey(KeyCode key, bool down)
{
    InputEvent e;
    e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.key = key;
    queued_.push_back(e);
}

void QueuedInputPlatform::QueuePointer(InputEvent::Kind kind, Vec2 topLeft)
{
    InputEvent e;
    e.kind = kind;
    e.position = topLeft;
    queued_.push_back(e);
}

void QueuedInputPlatform::QueueText(std::string text)
{
    InputEvent e;
    e.kind = InputEvent::Kind::Text;
    e.text = std::move(text);
    queued_.push_back(e);
}

// BeginFrame comes first so that the queued events count for the new frame. They are applied in
// the order queued, then cleared so that none arrives twice.
bool QueuedInputPlatform::PollEvents()
{
    Input::BeginFrame();
    for (const auto& e : queued_)
        Input::Apply(e);
    queued_.clear();
    return true;
}

void ClientFixture::SetUp()
{
    EngineFixture::SetUp();
    FrameLoop::SetPlatform(&input);
    DataFolder::Set(dataDir);
    PersistentStore::Close();
    DeviceInfo::SetPlatform(&device);
    Screen::SetSize({ 1080, 1920 });
    // Without the variable the resource root stays as it was.
    if (const char* resources = std::getenv("NORVASH_RESOURCES"))
        Resources::SetRoot(resources);
    Input::Reset();
    Loader::Clear();
    Main::host.reset();
    Main::port = 0;
    Main::keepLog = true;
    // SetUp runs for each test, but the scene is registered once per process.
    static bool registered = false;
    if (!registered) {
        ClientScene::Register();
        registered = true;
    }
}

// The engine goes down first, while the connection, peer and device platform it may still use
// exist. The store is closed before its data folder is unset.
void ClientFixture::TearDown()
{
    EngineFixture::TearDown();
    TCP::Destroy();
    peer.reset();
    DeviceInfo::SetPlatform(nullptr);
    PersistentStore::Close();
    DataFolder::Set(std::nullopt);
    Main::host.reset();
    Main::port = 0;
}

void ClientFixture::StartClient()
{
    // The address must be in place before the scene loads, because loading it makes the client
    // connect. Accept then takes that connection.
    Main::host = "127.0.0.1";
    Main::port = server.Port();
    Scene::Load(ClientScene::kName);
    peer = std::make_unique<GamePeer>(server.Accept());
}

// Polls before each frame and once more after the last, so a message sent during the final frame
// isn't missed. With maxFrames 3 that is up to four polls and three frames; no message gives an
// empty result.
std::optional<GamePeer::Frame> ClientFixture::NextFrame(int maxFrames)
{
    for (int i = 0; i < maxFrames; ++i) {
        if (auto f = peer->Poll())
            return f;
        RunFrames(1);
    }
    return peer->Poll();
}

std::vector<GamePeer::Frame> ClientFixture::FramesAfter(int frames)
{
    RunFrames(frames);
    // Bytes the client wrote are in the server's receive queue by now: loopback delivers at once.
    return peer->PollAll();
}

void ClientFixture::PassFirstFlush()
{
    RunSeconds(0.3);
    peer->PollAll();
}

// A failed assertion returns from this helper alone, so the calling test goes on unless it checks
// for fatal failures itself.
void ClientFixture::StartPastFirstFlush()
{
    StartClient();
    ASSERT_TRUE(NextFrame()) << "the init message";
    PassFirstFlush();
}

// Turns messages into short text for comparison. Fields must be read in the order they were
// written, path first: a key message for "a" with byte 1 becomes "key a 1", and others get "=" and
// their value if bytes remain after the path.
std::vector<std::string> ClientFixture::Describe(const std::vector<GamePeer::Frame>& frames)
{
    std::vector<std::string> out;
    for (const auto& f : frames) {
        ReadFrame r(f);
        std::string text = r.packet.readString();
        if (f.type == PacketType::key)
            text = "key " + text + " " + std::to_string(r.packet.GetReader().ReadByte());
        else if (r.packet.Available() > 0)
            text += "=" + r.packet.readValue().ToString();
        out.push_back(text);
    }
    return out;
}

OutPacket ClientFixture::Gui(const std::string& path)
{
    OutPacket p(PacketType::gui);
    p.writeString(path);
    return p;
}

// The order of the writes is the message layout: path, 16-bit index, then value.
OutPacket ClientFixture::Gui(const std::string& path, int16_t index, const Value& value)
{
    OutPacket p(PacketType::gui);
    p.writeString(path);
    p.GetWriter().WriteInt16(index);
    p.writeValue(value);
    return p;
}

} // namespace norvash::test
