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

    // Times are seconds of the client's real-time clock, which the fixed step advances by one
    // thirtieth per frame. The login shows once the loading screen has hidden (about 4 s).
    fs::path script = folder / "input.txt";
    std::ofstream(script) << "4.5 text Ann\n"
                             "5.0 key Return down\n5.1 key Return up\n"
                             "7.0 text hello from the client\n"
                             "7.5 key Return down\n7.6 key Return up\n"
                             "8.5 key Escape down\n8.6 key Escape up\n"
                             // The size drop-down of the settings menu, then its
                             // second option in the list that opens below it.
                             "9.5 down 540 690\n9.6 up 540 690\n"
                             "10.5 down 540 940\n10.6 up 540 940\n"
                             "12.0 key Escape down\n12.1 key Escape up\n";
    auto shot = [&](const char* name) { return (folder / name).string(); };
    test::ChildProcess client(
        { ClientBinary().string(), "--headless", "--size", "1080x1920", "--fixed-step", "0.0333333", "--server",
            "127.0.0.1:" + std::to_string(server.Port()), "--assets", server.AssetsUrl(), "--data-dir",
            (folder / "data").string(), "--exit-after", "13.5", "--input", script.string(), "--screenshot",
            "4.3:" + shot("login.png"), "--screenshot", "8.2:" + shot("lobby.png"), "--screenshot",
            "10.2:" + shot("settings.png"), "--screenshot", "13.3:" + shot("large.png"), "--log",
            (folder / "client.log").string() },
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

    // The lobby over the world at scale 1: the avatar top left, the chat list under the top band
    // with its two lines, and the three buttons along the bottom edge, each (1080 - 4 x 40) / 3
    // wide.
    PngImage lobby = PngImage::Read(folder / "lobby.png");
    EXPECT_GT(Share(lobby, 54, 60, 154, 160, kFox, 30), 0.3);
    EXPECT_GT(Share(lobby, 600, 390, 1000, 440, kField), 0.95); // below the lines
    EXPECT_GT(Share(lobby, 60, 230, 500, 360, { 0xf1, 0xf5, 0xf9 }, 40), 0.02); // the lines' text
    for (int left : { 40, 387, 733 })
        EXPECT_GT(Share(lobby, left + 10, 1750, left + 40, 1870, kButton), 0.95) << left;

    // The settings menu over the lobby, with the size drop-down at its top.
    PngImage settings = PngImage::Read(folder / "settings.png");
    EXPECT_GT(Share(settings, 500, 640, 800, 740, kField), 0.9);

    // At scale 2 everything is twice as large: the avatar reaches further, the Menu button is
    // twice as tall and starts 2 x 20 from the edge.
    PngImage large = PngImage::Read(folder / "large.png");
    EXPECT_GT(Share(large, 130, 150, 210, 230, kFox, 30), 0.2);
    EXPECT_GT(Share(large, 50, 1660, 330, 1700, kButton), 0.95);
    EXPECT_LT(Share(lobby, 50, 1660, 330, 1700, kButton), 0.05);
}

} // namespace
} // namespace norvash::e2e
