// The demo's second room and help page as a user meets them: the real client, run headless,
// goes from the lobby's menu to the second room and back, and the help page that the menu
// opens is served by the demo's asset server.
#include "tests/e2e/DemoServerProcess.h"
#include "tests/e2e/TestFolder.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace norvash::e2e {
namespace {

namespace fs = std::filesystem;
using test::ClientBinary;

TEST(DemoServerRoomsTest, TheHelpPageIsServedAsHtml)
{
    fs::path folder = TestFolder("help-page");
    DemoServerProcess server(folder);
    httplib::Client http("127.0.0.1", server.HttpPort());
    auto answer = http.Get("/norvash/help.html");
    // Stops here without an answer, since the lines below dereference it.
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(answer->body.find("<title>Norvash demo: help</title>"), std::string::npos);
    EXPECT_NE(answer->body.find("Room 2"), std::string::npos);
}

TEST(DemoServerRoomsTest, TheClientGoesToTheSecondRoomAndBack)
{
    // Checked before the server starts, so a skipped test launches nothing.
    if (!fs::exists(ClientBinary()))
        GTEST_SKIP() << "the client binary " << ClientBinary() << " has not been built";
    fs::path folder = TestFolder("rooms");
    DemoServerProcess server(folder);
    // Both ports are chosen at start, so the script and the expected log lines are built from
    // them.
    const std::string room1 = std::to_string(server.Port()), room2 = std::to_string(server.RoomPort());
    fs::path script = folder / "rooms.script";
    // The same menu entry, settings.more.room, leads both ways. After each click the script waits
    // for a Reconnect line with the other room's port, then for lobby.status, so the texts it
    // checks belong to the room just entered. The titles tell the rooms apart: "Room 2: Ann"
    // there, "Lobby: Ann · 100" after the return.
    std::ofstream(script) << "wait login.name 30\n"
                             "type login.name Ann\n"
                             "click login.play\n"
                             "wait lobby.settings 30\n"
                             "click lobby.settings\n"
                             "wait settings.more.room\n"
                             "sleep 1\n"
                             "shot "
                          << (folder / "menu.png").string()
                          << "\n"
                             "click settings.more.room\n"
                             "expect-log \"Reconnect 127.0.0.1 "
                          << room2
                          << "\" 20\n"
                             "wait lobby.status 30\n"
                             "sleep 2\n"
                             "expect-text lobby.title \"Room 2: Ann\"\n"
                             "expect-text lobby.status \"Menu leads back.\"\n"
                             "shot "
                          << (folder / "room2.png").string()
                          << "\n"
                             "click lobby.settings\n"
                             "wait settings.more.room\n"
                             "expect-text settings.more.room Lobby\n"
                             "click settings.more.room\n"
                             "expect-log \"Reconnect 127.0.0.1 "
                          << room1
                          << "\" 20\n"
                             "wait lobby.status 30\n"
                             "sleep 1\n"
                             "expect-text lobby.title \"Lobby: Ann · 100\"\n"
                             "quit\n";
    // Only the first room's address is given, so the client can learn the second one only from the
    // server. The data folder lies inside the test's own folder, where prefs.json is read
    // afterwards.
    test::ChildProcess client({ ClientBinary().string(), "--headless", "--size", "540x960", "--fixed-step", "0.0333333",
                                  "--server", "127.0.0.1:" + room1, "--assets", server.AssetsUrl(), "--data-dir",
                                  (folder / "data").string(), "--script", script.string() },
        folder / "client.out", folder / "client.err");
    // A client still running after 120 seconds counts as -1 and fails, with its standard error as
    // the message.
    ASSERT_EQ(client.Wait(std::chrono::seconds(120)).value_or(-1), 0) << test::ReadText(folder / "client.err");

    // Each room let Ann in once by name; the first room's chat heard where she went.
    auto lines = server.LogLines();
    // Compares whole lines, so a longer line that merely contains the text does not count.
    auto has = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
    EXPECT_TRUE(has("Reconnect 1 127.0.0.1:" + room2)) << test::ReadText(folder / "server.log");
    // The expected numbers fit a count kept by each room: Ann is client 1 in the first room, 1
    // again in the second, and 2 when she comes back to the first.
    EXPECT_TRUE(has("Arrive 1 Ann room 2"));
    EXPECT_TRUE(has("Reconnect 1 127.0.0.1:" + room1));
    EXPECT_TRUE(has("Arrive 2 Ann room 1"));
    // Shows that the script reached its second screenshot; the picture itself is not examined.
    EXPECT_TRUE(fs::exists(folder / "room2.png"));
    // The settings the rooms left for the journey are gone again.
    const std::string prefs = test::ReadText(folder / "data" / "prefs.json");
    // The quotes are part of the search, so a longer key such as "username" would not match.
    EXPECT_EQ(prefs.find("\"name\""), std::string::npos) << prefs;
    EXPECT_EQ(prefs.find("\"avatar\""), std::string::npos) << prefs;
}

} // namespace
} // namespace norvash::e2e
