// The inspector in the real client, headless, over a replayed session: a screenshot of each tab,
// with the chosen tab lit and the panel drawn over the game.
#include "engine/render/Texture.h"
#include "net/OutPacket.h"
#include "net/PacketType.h"
#include "net/RecordingFile.h"
#include "net/ValueMap.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>

namespace norvash {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<uint8_t> Sealed(OutPacket& packet)
{
    std::vector<uint8_t> frame(packet.GetBuffer().begin(), packet.GetBuffer().begin() + packet.GetLength());
    frame[2] = static_cast<uint8_t>((frame.size() - 4) & 0xFF);
    frame[3] = static_cast<uint8_t>((frame.size() - 4) >> 8);
    return frame;
}

TEST(InspectorExecutableTest, EachTabShowsLitOverTheGame)
{
    test::TempFolder folder { "inspector" };
    const fs::path rec = folder.Path() / "rec";
    fs::create_directories(rec);
    {
        RecordingWriter writer(rec / "000001");
        OutPacket gui(PacketType::gui);
        gui.writeString("go");
        gui.GetWriter().WriteInt16(-1);
        gui.writeValue(Value(ValueMap { { "type", "Button" }, { "text", "Go" }, { "align", "lt" } }));
        ASSERT_TRUE(writer.Write(0, Sealed(gui)));
        OutPacket object(PacketType::setObject);
        object.GetWriter().WriteUInt32(5);
        object.writeString("x");
        object.writeValue(Value(1.0f));
        ASSERT_TRUE(writer.Write(10, Sealed(object)));
        // The file lasts past the last screenshot.
        OutPacket late(PacketType::time);
        ASSERT_TRUE(writer.Write(8000, Sealed(late)));
    }
    test::TempFolder::Write(
        folder.Path() / "input.txt", "1.3 key Tab down\n1.35 key Tab up\n2.3 key Tab down\n2.35 key Tab up\n");
    const char* names[] = { "packets.png", "gui.png", "world.png" };
    std::vector<std::string> args = { test::ClientBinary().string(), "--headless", "--size", "1280x720", "--fixed-step",
        "0.0333", "--data-dir", (folder.Path() / "data").string(), "--replay", rec.string(), "--inspect", "--input",
        (folder.Path() / "input.txt").string(), "--exit-after", "3.2" };
    for (int i = 0; i < 3; ++i) {
        args.push_back("--screenshot");
        args.push_back(std::to_string(i + 1) + ":" + (folder.Path() / names[i]).string());
    }
    test::ChildProcess client(args, folder.Path() / "out", folder.Path() / "err");
    ASSERT_EQ(client.Wait(60s).value_or(-1), 0) << test::ReadText(folder.Path() / "err");

    // The panel is the right half; the tabs sit at its top left, 1.2 pixels a canvas unit.
    const float scale = 1.2f;
    auto tabCentre = [&](int i) { return static_cast<int>(640 + (4 + i * 84 + 40) * scale); };
    for (int shown = 0; shown < 3; ++shown) {
        const std::string bytes = test::ReadText(folder.Path() / names[shown]);
        auto shot = Texture::Decode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        ASSERT_TRUE(shot) << names[shown];
        ASSERT_EQ(shot->Width(), 1280);
        const int y = 720 - static_cast<int>(15 * scale);
        // A replay's strip lies over the top of the screen for its first seconds, so the lit tab
        // is told by being far bluer than the others rather than by its colour.
        int bluest = -1;
        float most = -1;
        for (int i = 0; i < 3; ++i) {
            const Color c = shot->GetPixel(tabCentre(i) - 30, y);
            if (c.b - c.r > most) {
                most = c.b - c.r;
                bluest = i;
            }
        }
        EXPECT_EQ(bluest, shown) << names[shown];
        EXPECT_GT(most, 0.15f) << names[shown];
        // The panel's dark ground, below the list's lines.
        const Color ground = shot->GetPixel(1270, 150);
        EXPECT_LT(ground.r + ground.g + ground.b, 0.5f) << names[shown];
    }
}

} // namespace
} // namespace norvash
