#include "tests/e2e/DemoServerProcess.h"
#include "tests/e2e/Pixels.h"
#include "tests/e2e/TestFolder.h"
#include "tools/sprpack/PngImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>

namespace norvash::e2e {
namespace {

namespace fs = std::filesystem;
using sprpack::PngImage;
using test::ClientBinary;

// The fox's fur, the gold of one's own name and the life bar's fill.
constexpr Rgb kFox { 0xf0, 0x8a, 0x24 };
constexpr Rgb kOwnName { 0xff, 0xd8, 0x66 };
constexpr Rgb kBarFill { 0x22, 0xc5, 0x5e };

// The rows of a box (columns x0 to x1, rows y0 to y1, the ends excluded) that hold at least one
// pixel of colour c: the first and the last, or -1.
std::pair<int, int> Rows(const PngImage& img, int x0, int x1, int y0, int y1, Rgb c, int tolerance)
{
    int first = -1, last = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (Near(img.At(x, y), c, tolerance)) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return { first, last };
}

// A new user logs in and lands in the world, clicks the ground and walks there. The client
// runs on the real-time clock here, not in fixed steps, because the server moves the camera
// after the avatar on its own real-time clock: in fixed steps the client would run ahead of it.
TEST(WorldWalkTest, ALoggedInUserClicksTheGroundAndWalksThereUnderTheCamera)
{
    if (!fs::exists(ClientBinary()))
        GTEST_SKIP() << "the client binary " << ClientBinary() << " has not been built";
    fs::path folder = TestFolder("world-walk");
    DemoServerProcess server(folder);

    // 720 x 1280 at canvas scale 1: the camera keeps the avatar's feet at the layout's feet
    // row, in column 360. The click is up and to the right of the avatar, on the grass.
    const demo::LobbyLayout L(720, 1280);
    const int feet = static_cast<int>(std::lround(L.FeetRow(1280, 1)));
    ASSERT_GT(feet - 116, L.OpenTop());
    fs::path script = folder / "input.txt";
    std::ofstream(script) << "4.5 text Ann\n"
                             "5.0 key Return down\n5.1 key Return up\n"
                          << "9.0 down 560 " << feet - 116 << "\n9.1 up 560 " << feet - 116
                          << "\n"
                          // A press on the band along the top, which is GUI: its release
                          // reports the camera, while the avatar still walks.
                          << "9.5 down 600 60\n9.6 up 600 60\n";
    test::ChildProcess client(
        { ClientBinary().string(), "--headless", "--size", "720x1280", "--server",
            "127.0.0.1:" + std::to_string(server.Port()), "--assets", server.AssetsUrl(), "--data-dir",
            (folder / "data").string(), "--exit-after", "13.5", "--input", script.string(), "--screenshot",
            "8.5:" + (folder / "arrived.png").string(), "--screenshot", "13.0:" + (folder / "walked.png").string(),
            "--log", (folder / "client.log").string() },
        folder / "client.out", folder / "client.err");
    ASSERT_EQ(client.Wait(std::chrono::seconds(60)), 0) << test::ReadText(folder / "client.err");

    // The click reached the server with the world point under the pointer, and the server
    // walked the avatar from where it stood to there.
    const std::string log = test::ReadText(folder / "server.log");
    std::smatch click, walk;
    ASSERT_TRUE(std::regex_search(log, click, std::regex(R"(Click 1 0 (\d+) (\S+) (\S+))"))) << log;
    ASSERT_TRUE(std::regex_search(log, walk, std::regex(R"(Walk 1 -5 -3\.5 (\S+) (\S+) (\S+) (\d))"))) << log;
    const float x = std::stof(walk[1]), y = std::stof(walk[2]);
    EXPECT_EQ(walk[1], click[2]);
    EXPECT_EQ(walk[2], click[3]);
    // 200 pixels right of and 116 above the feet, 16 pixels to a world unit.
    EXPECT_NEAR(x, -5 + 200 / 16.0f, 0.5f);
    EXPECT_NEAR(y, -3.5f + 116 / 16.0f, 0.5f);
    EXPECT_EQ(walk[4], "1"); // north-east
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(Camera 1 \S+ \S+ ignored)"))) << log;

    // Before and after the walk the camera keeps the avatar in the same place on the screen:
    // the fox's fur around column 360 just above the feet row, and right above its head its
    // label, the name in gold over the life bar. The frames are cut to the figure, so the bar
    // stands within a few rows of the ears.
    for (const char* shot : { "arrived.png", "walked.png" }) {
        PngImage img = PngImage::Read(folder / shot);
        ASSERT_EQ(img.width, 720);
        EXPECT_GT(Share(img, 340, feet - 76, 380, feet - 16, kFox, 40), 0.3) << shot;
        EXPECT_LT(Share(img, 100, feet - 76, 140, feet - 16, kFox, 40), 0.05) << shot;
        // In the open part of the screen: the round's bar below it has the life bar's green.
        const int top = static_cast<int>(L.OpenTop()), bottom = static_cast<int>(L.OpenBottom());
        auto fur = Rows(img, 330, 390, top, bottom, kFox, 30);
        auto name = Rows(img, 330, 395, top, bottom, kOwnName, 16);
        auto bar = Rows(img, 220, 500, top, bottom, kBarFill, 30);
        ASSERT_GE(fur.first, 0) << shot;
        ASSERT_GE(name.first, 0) << shot;
        ASSERT_GE(bar.first, 0) << shot;
        EXPECT_NEAR(fur.second, feet - 4, 16) << shot;
        EXPECT_LT(name.second, bar.first) << shot;
        EXPECT_LT(bar.second, fur.first) << shot;
        EXPECT_GT(bar.second, fur.first - 24) << shot << ": the label stands just above the head";
        EXPECT_GT(name.first, top) << shot << ": the label is not under the band";
    }
}

} // namespace
} // namespace norvash::e2e
