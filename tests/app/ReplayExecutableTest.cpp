// Recording a session with the real client against a scripted game server, then replaying it
// headless with the same fixed step and input: the screens must match pixel for pixel, and the
// replay must leave the settings as they were.
#include "engine/render/Texture.h"
#include "net/InPacket.h"
#include "net/OutPacket.h"
#include "net/PacketType.h"
#include "net/ValueMap.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GamePeer.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace norvash {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> ClientArgs(std::vector<std::string> args)
{
    args.insert(args.begin(), test::ClientBinary().string());
    return args;
}

OutPacket GuiSet(const std::string& path, const Value& value)
{
    OutPacket p(PacketType::gui);
    p.writeString(path);
    p.GetWriter().WriteInt16(-1);
    p.writeValue(value);
    return p;
}

// The game server's side of the session: a first screen, a setting, and a change of text for
// each press of the watched key, until the client goes.
void Serve(test::GamePeer& peer, test::ChildProcess& client)
{
    int presses = 0;
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (client.Running() && std::chrono::steady_clock::now() < deadline) {
        std::optional<test::GamePeer::Frame> frame = peer.Poll();
        if (!frame) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        if (frame->type == PacketType::init) {
            OutPacket init(PacketType::init);
            init.GetWriter().WriteFloat(1.0f);
            init.GetWriter().WriteByte(1);
            peer.Send(std::move(init));
            OutPacket key(PacketType::key);
            key.writeString("Return");
            key.GetWriter().WriteByte(1);
            peer.Send(std::move(key));
            OutPacket pref(PacketType::pref);
            pref.writeString("replayed");
            pref.writeValue(Value("live"));
            peer.Send(std::move(pref));
            peer.Send(GuiSet(
                "hello", ValueMap { { "type", "Text" }, { "text", "Hello" }, { "width", 300.0f }, { "y", 200.0f } }));
            peer.Send(GuiSet("go", ValueMap { { "type", "Button" }, { "text", "Go" }, { "y", -200.0f } }));
        } else if (frame->type == PacketType::key) {
            InPacket packet(std::span<const uint8_t>(frame->frame));
            packet.readString();
            if (packet.GetReader().ReadByte() == 1)
                peer.Send(GuiSet("hello.text", Value(++presses == 1 ? "Pressed" : "Again")));
        }
    }
}

void ExpectSamePixels(const fs::path& a, const fs::path& b)
{
    auto Load = [](const fs::path& file) {
        std::string bytes = test::ReadText(file);
        return Texture::Decode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    };
    auto first = Load(a);
    auto second = Load(b);
    ASSERT_TRUE(first && second) << a << " " << b;
    ASSERT_EQ(first->Width(), second->Width());
    ASSERT_EQ(first->Height(), second->Height());
    size_t differing = 0;
    for (size_t i = 0; i < first->Pixels().size(); i += 4)
        differing
            += !std::equal(first->Pixels().begin() + i, first->Pixels().begin() + i + 4, second->Pixels().begin() + i);
    EXPECT_EQ(differing, 0u) << "pixels that differ between " << a << " and " << b;
}

TEST(ReplayExecutable, ARecordedSessionReplaysToTheSameScreens)
{
    test::TempFolder temp("record-replay");
    const fs::path data = temp / "data";
    const fs::path rec = temp / "rec";
    const fs::path input = temp / "input.txt";
    // The loading screen covers the start for 10 s; the screens are compared after it, between
    // the two presses, while the recording still plays.
    test::TempFolder::Write(input, "3 key Return down\n3.1 key Return up\n11.5 key Return down\n11.6 key Return up\n");
    // The live session runs on the real clock, so that the scripted server's answers arrive
    // while the client is at the moments they answer (a fixed-step client runs its 12.5 s in a
    // few milliseconds and would be gone before them); the replay runs in fixed steps, as a
    // developer replays a session, and must show the same screens.
    const std::vector<std::string> common
        = { "--headless", "--data-dir", data.string(), "--size", "360x640", "--input", input.string(), "--log", "-" };

    {
        test::LoopbackServer server;
        std::vector<std::string> args = common;
        args.insert(args.end(),
            { "--server", "127.0.0.1:" + std::to_string(server.Port()), "--record", rec.string(), "--screenshot",
                "10.5:" + (temp / "live.png").string(), "--screenshot", "11:" + (temp / "live2.png").string(),
                "--exit-after", "12.5" });
        test::ChildProcess client(ClientArgs(args), temp / "live.log", temp / "live.log");
        test::GamePeer peer(server.Accept(20s));
        Serve(peer, client);
        ASSERT_EQ(client.Wait(60s).value_or(-1), 0) << test::ReadText(temp / "live.log");
    }
    ASSERT_TRUE(fs::exists(rec / "000001")) << test::ReadText(temp / "live.log");
    ASSERT_TRUE(fs::exists(rec / "sent" / "000001"));
    const std::string prefs = test::ReadText(data / "prefs.json");
    ASSERT_NE(prefs.find("slive"), std::string::npos) << "the live pref was stored: " << prefs;

    // The replayed pref must not reach the stored settings: change what is stored first.
    std::string changed = prefs;
    changed.replace(changed.find("slive"), 5, "sdisk");
    test::TempFolder::Write(data / "prefs.json", changed);

    std::vector<std::string> args = common;
    args.insert(args.end(),
        { "--fixed-step", "0.05", "--replay", rec.string(), "--screenshot", "10.5:" + (temp / "replay.png").string(),
            "--screenshot", "11:" + (temp / "replay2.png").string(), "--exit-after", "12.5" });
    test::ChildProcess replay(ClientArgs(args), temp / "replay.log", temp / "replay.log");
    ASSERT_EQ(replay.Wait(60s).value_or(-1), 0) << test::ReadText(temp / "replay.log");
    const std::string log = test::ReadText(temp / "replay.log");
    EXPECT_NE(log.find("Packets from " + fs::absolute(rec / "000001").string() + " 0"), std::string::npos) << log;
    EXPECT_NE(log.find("Update pref replayed live"), std::string::npos) << log;
    EXPECT_EQ(log.find("Got pref"), std::string::npos) << "no init message in a replay";

    ExpectSamePixels(temp / "live.png", temp / "replay.png");
    ExpectSamePixels(temp / "live2.png", temp / "replay2.png");
    EXPECT_EQ(test::ReadText(data / "prefs.json"), changed) << "a replay leaves the stored settings alone";
}

TEST(ReplayExecutable, ReplayAndRecordAreCheckedOnTheCommandLine)
{
    test::TempFolder temp("replay-cli");
    const fs::path out = temp / "out";
    test::ChildProcess both(ClientArgs({ "--replay", "a", "--record", "b" }), out, out);
    EXPECT_EQ(both.Wait(30s).value_or(-1), 2);
    EXPECT_EQ(test::ReadText(out), "norvash: --record records a live session; it cannot be used with --replay\n");

    // --replay alone plays ./packets; with none there, the client quits after "Disconnect".
    const fs::path cwd = fs::current_path();
    fs::current_path(temp.Path());
    test::ChildProcess empty(ClientArgs({ "--replay", "--headless", "--data-dir", (temp / "data").string(),
                                 "--fixed-step", "0.05", "--exit-after", "30", "--log", "-" }),
        out, out);
    fs::current_path(cwd);
    EXPECT_EQ(empty.Wait(30s).value_or(-1), 0) << test::ReadText(out);
    EXPECT_FALSE(fs::exists(temp / "data" / "prefs.json")) << "the replay's settings live in a folder of their own";
}

} // namespace
} // namespace norvash
