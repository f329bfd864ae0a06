#include "tests/e2e/DemoServerProcess.h"
#include "tests/e2e/Pixels.h"
#include "tests/e2e/TestFolder.h"
#include "tools/sprpack/PngImage.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace norvash::e2e {
namespace {

namespace fs = std::filesystem;
using sprpack::PngImage;
using test::ClientBinary;

int Connect(uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
}

// The template colours the checks look for.
constexpr Rgb kButton { 0x3b, 0x82, 0xf6 };
constexpr Rgb kField { 0x0f, 0x14, 0x1b };
constexpr Rgb kMenu { 0x23, 0x2b, 0x38 };
// The fox's fur, from the demo's avatar sheet.
constexpr Rgb kFox { 0xf0, 0x8a, 0x24 };

// A new user's first run, headless: the client connects to the demo server with empty
// settings, the scripted user types a name and presses Return, says something in the chat,
// opens the settings with Escape and picks the large size from the drop-down. The server's log
// must hold the reports, and the screenshots the widgets where the server put them. Meanwhile
// one connection sends garbage and another stalls half-way through a frame; neither disturbs
// the client.
TEST(ClientFirstRunTest, ANewUserLogsInChatsAndChangesTheSizeAgainstTheDemoServer)
{
    if (!fs::exists(ClientBinary()))
        GTEST_SKIP() << "the client binary " << ClientBinary() << " has not been built";
    fs::path folder = TestFolder("first-run");
    DemoServerProcess server(folder);

    int garbage = Connect(server.Port());
    const uint8_t bad[] = { 0x17, 0x2A, 0x00, 0x00, 0x01 };
    ASSERT_EQ(::send(garbage, bad, sizeof bad, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof bad));
    int stalled = Connect(server.Port());
    const uint8_t half[] = { 0x2A, 0x00, 0x40, 0x00, 0x01 };
    ASSERT_EQ(::send(stalled, half, sizeof half, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof half));

    // Where the server puts the lobby on this screen at scale 1, and at scale 2 (half as many
    // canvas units). The settings menu hangs just under the band: a 104-unit header between
    // 24-unit paddings, then its first drop-down, 140 tall, whose list opens below it in
    // 120-unit items.
    const demo::LobbyLayout L(1080, 1920), L2(540, 960);
    const float sizeField = L.OpenTop() + L.gap + 24 + 104 + 24;
    const demo::LobbyBox sizeBox { 340, sizeField, 400, 140 };
    const demo::LobbyBox secondOption { 340, sizeBox.Bottom() + 120, 400, 120 };

    // The user's steps, each waiting for what the server does before the next, so that a slow
    // server (a loaded machine) cannot make a step land before its screen: the client's clocks
    // run far ahead of the server in fixed steps. The avatar (the third link's, id 1006) shows
    // once the world's pictures have come. The settings menu comes back 500 units wide when
    // the large size has made the screen 540 units wide.
    auto shot = [&](const char* name) { return (folder / name).string(); };
    fs::path script = folder / "first-run.script";
    std::ofstream(script) << "wait login.name 30\n"
                          << "shot " << shot("login.png") << "\n"
                          << "type login.name Ann\n"
                             "key Return\n"
                             "wait lobby.say 30\n"
                             "wait-object 1006 30\n"
                             "type lobby.say hello from the client\n"
                             "key Return\n"
                             "expect-log \"Ann: hello from the client\" 30\n"
                             "sleep 0.5\n"
                          << "shot " << shot("lobby.png") << "\n"
                          << "key Escape\n"
                             "wait settings.scale 30\n"
                             "click settings.scale\n"
                             "sleep 0.5\n"
                          << "shot " << shot("settings.png") << "\n"
                          << "click-at " << At(secondOption) << "\n"
                          << "expect-sent settings.scale.sel \"2\" 30\n"
                             "expect-log \"GUI settings {[type, Menu],[width, 500\" 30\n"
                             "sleep 0.5\n"
                          << "shot " << shot("large.png") << "\n"
                          << "key Escape\n"
                             "quit\n";
    test::ChildProcess client(
        { ClientBinary().string(), "--headless", "--size", "1080x1920", "--fixed-step", "0.0333333", "--server",
            "127.0.0.1:" + std::to_string(server.Port()), "--assets", server.AssetsUrl(), "--data-dir",
            (folder / "data").string(), "--script", script.string(), "--log", (folder / "client.log").string() },
        folder / "client.out", folder / "client.err");
    ASSERT_EQ(client.Wait(std::chrono::seconds(120)), 0) << test::ReadText(folder / "client.err");
    ::close(garbage);
    ::close(stalled);

    // The reports, in the order the user made them.
    auto reports = server.Reports();
    std::vector<std::string> wanted { "login.name.text Ann", "lobby.say.text hello from the client",
        "settings.scale.sel 2" };
    auto at = reports.begin();
    for (const auto& w : wanted) {
        at = std::find(at, reports.end(), w);
        ASSERT_NE(at, reports.end()) << "no report " << w << " in order in " << test::ReadText(folder / "server.log");
    }
    auto lines = server.LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Key 3 Escape 1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Close 1 bad frame mark"), lines.end());

    // The login menu, centred and 900 wide: its background, the name field, the avatar in the
    // drop-down's caption and the Play button.
    PngImage login = PngImage::Read(folder / "login.png");
    ASSERT_EQ(login.width, 1080);
    EXPECT_GT(Share(login, 100, 1410, 980, 1430, kMenu), 0.95);
    EXPECT_GT(Share(login, 700, 800, 940, 900, kField), 0.95);
    EXPECT_GT(Share(login, 150, 1140, 270, 1240, kFox, 30), 0.15);
    EXPECT_GT(Share(login, 150, 1290, 400, 1320, kButton), 0.95);

    // The lobby over the world at scale 1: the avatar's face in the band, the chat list over
    // the controls with its two lines (its third line still empty), and the three buttons
    // along the bottom edge.
    PngImage lobby = PngImage::Read(folder / "lobby.png");
    EXPECT_GT(Share(lobby, L.face, 1, 24, kFox, 30), 0.3);
    const demo::LobbyBox thirdLine { L.chat.x + 500, L.chat.Bottom() - 70, L.chat.width - 520, 50 };
    EXPECT_GT(Share(lobby, thirdLine, 1, 0, kField), 0.95);
    const demo::LobbyBox twoLines { L.chat.x + 16, L.chat.y + 16, 440, 144 };
    EXPECT_GT(Share(lobby, twoLines, 1, 0, { 0xf1, 0xf5, 0xf9 }, 40), 0.02); // the lines' text
    for (const demo::LobbyBox& button : { L.settings, L.wave, L.leave })
        EXPECT_GT(Share(lobby, { button.x, button.y, 30, button.height }, 1, 6, kButton), 0.95) << button.x;
    // Between the band and the chat the world shows: grass, not GUI.
    const demo::LobbyBox open { 0, L.OpenTop() + 8, L.W, L.OpenBottom() - L.OpenTop() - 16 };
    EXPECT_LT(Share(lobby, open, 1, 0, kField), 0.01);
    EXPECT_LT(Share(lobby, open, 1, 0, kButton), 0.01);

    // The settings menu over the lobby, with the size drop-down at its top.
    PngImage settings = PngImage::Read(folder / "settings.png");
    EXPECT_GT(Share(settings, sizeBox, 1, 12, kField), 0.9);

    // At scale 2 everything is twice as large: the face reaches further down, and the band is
    // 2 x 116 pixels tall rather than 160 (its bottom edge is an accent line in the button
    // colour). The settings menu is still open, 2 x 500 wide, under the band.
    PngImage large = PngImage::Read(folder / "large.png");
    EXPECT_GT(Share(large, L2.face, 2, 24, kFox, 30), 0.3);
    const int largeLine = static_cast<int>(2 * L2.band.height) - 3, line = static_cast<int>(L.band.height) - 2;
    EXPECT_GT(Share(large, 200, largeLine, 1000, largeLine + 1, kButton, 30), 0.9);
    EXPECT_GT(Share(lobby, 200, line, 1000, line + 1, kButton, 30), 0.9);
    EXPECT_LT(Share(lobby, 200, largeLine, 1000, largeLine + 1, kButton, 30), 0.05);
    EXPECT_GT(Share(large, 50, 2 * static_cast<int>(L2.OpenTop() + L2.gap) + 10, 70,
                  2 * static_cast<int>(L2.OpenTop() + L2.gap) + 200, kMenu),
        0.95);
}

} // namespace
} // namespace norvash::e2e
