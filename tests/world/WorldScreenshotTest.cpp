// The norvash executable, headless, against a scripted game server that places a few world
// objects: its screenshot shows each object where the camera projects it, with its label above.
#include "net/OutPacket.h"
#include "net/PacketType.h"
#include "net/ValueMap.h"
#include "tests/engine/http/nginx/NginxServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GamePeer.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"
#include "tests/world/WorldFixture.h"
#include "tests/world/WorldSheets.h"
#include "tools/sprpack/PngImage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace norvash {
namespace {

namespace fs = std::filesystem;

using test::WorldFixture;

TEST(WorldScreenshot, ObjectsAndLabelsShowWhereTheCameraProjectsThem)
{
    test::TempFolder folder("world-shot");
    fs::path art = folder.Path() / "art";
    fs::create_directories(art);
    test::Write(art / "hero.spr", test::Sheet(2, { { "Idle3", 0 }, { "Walk3", 1 } }));
    test::Write(art / "pet.spr", test::Sheet(3, { { "IdleFront", 2 } }));
    test::NginxServer assets(art);
    test::LoopbackServer server;
    const fs::path shot = folder.Path() / "world.png";
    const fs::path out = folder.Path() / "client.log";
    test::ChildProcess client(
        { test::ClientBinary().string(), "--server", "127.0.0.1:" + std::to_string(server.Port()), "--assets",
            assets.Origin() + "/", "--data-dir", (folder.Path() / "data").string(), "--headless", "--size", "540x960",
            "--screenshot", "4:" + shot.string(), "--exit-after", "4.5", "--log", "-" },
        out, out);

    // In real time, not in fixed steps: a fixed-step client runs its frames as fast as it can,
    // and on a loaded machine its four seconds could pass before the sheets have arrived.
    test::GamePeer peer(server.Accept());
    // The server's answer to init, then the world: a zoom of 4 (64 pixels per unit at z 0) and
    // a canvas of scale 1, so that the picture's coordinates are easy to work out.
    OutPacket init(PacketType::init);
    init.GetWriter().WriteFloat(100);
    init.GetWriter().WriteByte(0);
    peer.Send(std::move(init));
    for (auto [name, value] : { std::pair { "camera", 4 }, std::pair { "canvas", 1 } }) {
        OutPacket pref(PacketType::pref);
        pref.writeString(name);
        pref.writeValue(Value(value));
        peer.Send(std::move(pref));
    }
    peer.Send(WorldFixture::SetObjectPacket(1,
        { { "view", "hero.spr" }, { "x", -2.0f }, { "y", 1.0f }, { "anim", "Walk" }, { "angle", 3 }, { "text", "Ann" },
            { "life", "70 Ann" } }));
    peer.Send(WorldFixture::SetObjectPacket(
        2, { { "view", "pet.spr" }, { "x", 2.0f }, { "y", 1.0f }, { "anim", "IdleFront" } }));
    auto status = client.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << test::ReadText(out);
    ASSERT_TRUE(fs::exists(shot)) << test::ReadText(out);

    if (const char* keep = std::getenv("NORVASH_WORLD_SHOTS"))
        fs::copy_file(shot, fs::path(keep) / "world.png", fs::copy_options::overwrite_existing);
    sprpack::PngImage image = sprpack::PngImage::Read(shot);
    ASSERT_EQ(image.width, 540);
    ASSERT_EQ(image.height, 960);
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
        return std::array<uint8_t, 3> { p[0], p[1], p[2] };
    };
    auto near = [](std::array<uint8_t, 3> a, std::array<uint8_t, 3> b) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > 12)
                return false;
        return true;
    };
    // World (x, y) at z 0 is pixel (270 + 64 x, 480 - 64 y) from the top left. Each sprite is 1 x 2
    // units with its pivot at the bottom centre, so its middle is one unit above its position.
    EXPECT_TRUE(near(pixel(270 - 128, 480 - 64 - 64), test::StripColour(1))) << "Ann walks with sprite 1";
    EXPECT_TRUE(near(pixel(270 + 128, 480 - 64 - 64), test::StripColour(2))) << "the pet shows sprite 2";
    EXPECT_FALSE(near(pixel(270, 480 - 128), test::StripColour(1))) << "nothing between them";

    // Above Ann's sprite (its top at pixel y 480 - 64 - 128 = 288) the label's bright text shows.
    int bright = 0;
    for (int y = 288 - 100; y < 288; ++y)
        for (int x = 270 - 128 - 150; x < 270 - 128 + 150; ++x) {
            auto p = pixel(x, y);
            bright += p[0] > 220 && p[1] > 220 && p[2] > 220;
        }
    EXPECT_GT(bright, 30) << "the name and the bar's text above the object";
    int barGreen = 0;
    for (int y = 288 - 40; y < 288; ++y)
        for (int x = 270 - 128 - 110; x < 270 - 128 + 110; ++x) {
            auto p = pixel(x, y);
            barGreen += p[1] > 150 && p[0] < 80 && p[2] < 140;
        }
    EXPECT_GT(barGreen, 200) << "the life bar is filled";
}

} // namespace
} // namespace norvash
