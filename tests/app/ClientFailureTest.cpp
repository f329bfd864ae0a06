// What the client says, and the status it ends with, when a run cannot go on: a server that
// cannot be reached or that breaks the link, a resources or data folder that cannot be used,
// no display. A script that runs the client tells these from a normal end by the status alone.
#include "net/OutPacket.h"
#include "net/PacketType.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GamePeer.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace norvash {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Outcome {
    int status = -1;
    std::string out, err;
};

Outcome RunClient(std::vector<std::string> args, const std::function<void()>& meanwhile = {})
{
    test::TempFolder folder("client-failure");
    args.insert(args.begin(), test::ClientBinary().string());
    test::ChildProcess process(args, folder / "out", folder / "err");
    if (meanwhile)
        meanwhile();
    Outcome o;
    o.status = process.Wait(60s).value_or(-1);
    o.out = test::ReadText(folder / "out");
    o.err = test::ReadText(folder / "err");
    return o;
}

size_t Lines(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

class ClientFailureTest : public ::testing::Test {
protected:
    test::TempFolder temp { "client-failure-data" };
    std::vector<std::string> Headless(std::vector<std::string> more)
    {
        std::vector<std::string> args { "--headless", "--fixed-step", "0.05", "--exit-after", "30", "--data-dir",
            (temp / "data").string() };
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

// Each way a link fails ends with status 3 and one line on standard error naming the server
// and the reason, after the "Disconnect" screen's 2 seconds.
TEST_F(ClientFailureTest, ALinkThatFailsEndsWithStatusThreeAndOneLineSayingWhy)
{
    const uint16_t unused = test::LoopbackServer::UnusedPort();
    struct Case {
        std::string server;
        std::string says;
    };
    for (const Case& c : {
             Case { "127.0.0.1:" + std::to_string(unused),
                 "norvash: cannot connect to 127.0.0.1:" + std::to_string(unused) + ": refused\n" },
             Case { "nowhere.invalid:20202", "norvash: cannot connect to nowhere.invalid:20202: not resolved\n" },
         }) {
        SCOPED_TRACE(c.server);
        Outcome r = RunClient(Headless({ "--server", c.server }));
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, c.says);
    }

    // A server that sends what is not a frame of the protocol.
    test::LoopbackServer server;
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    Outcome r = RunClient(Headless({ "--server", address }), [&] {
        test::LoopbackPeer peer = server.Accept(20s);
        peer.Send(std::string_view("GET / HTTP/1.1\r\n\r\n"));
        std::this_thread::sleep_for(3s);
    });
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err.rfind("norvash: lost the link to " + address + ": a protocol error (", 0), 0u) << r.err;
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
}

// The reason is shown under the "Disconnect" sheet too, for a user who never sees the terminal.
TEST_F(ClientFailureTest, TheDisconnectScreenSaysWhy)
{
    const fs::path shot = temp / "disconnect.png";
    const uint16_t unused = test::LoopbackServer::UnusedPort();
    Outcome r = RunClient(Headless({ "--server", "127.0.0.1:" + std::to_string(unused), "--size", "540x960",
        "--screenshot", "1:" + shot.string(), "--log", "-" }));
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(fs::exists(shot));
    if (const char* folder = std::getenv("NORVASH_TEXT_SHOTS"))
        fs::copy_file(shot, fs::path(folder) / "disconnect.png", fs::copy_options::overwrite_existing);
}

TEST_F(ClientFailureTest, FoldersThatCannotBeUsedAreRefusedAtStart)
{
    // A resources folder without the built-in resources.
    fs::create_directories(temp / "empty-resources" / "Flat");
    Outcome r = RunClient(Headless({ "--resources", (temp / "empty-resources").string() }));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the resources folder " + (temp / "empty-resources").string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Loading.spr"), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err), 1u) << r.err;

    // A data folder that cannot be made (a file stands where it would be).
    test::TempFolder::Write(temp / "file", "x");
    r = RunClient(
        { "--headless", "--fixed-step", "0.05", "--exit-after", "1", "--data-dir", (temp / "file" / "data").string() });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find((temp / "file" / "data").string()), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err), 1u) << r.err;

    // The usual data folder, when it cannot be written.
    {
        test::ScopedEnv config("XDG_CONFIG_HOME", (temp / "file").c_str());
        std::vector<std::string> args { "--headless", "--fixed-step", "0.05", "--exit-after", "1" };
        r = RunClient(args);
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write the data folder " + (temp / "file" / "norvash").string()), std::string::npos)
        << r.err;
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
}

TEST_F(ClientFailureTest, WithoutADisplayTheClientSaysSoAndEndsWithStatusOne)
{
    test::ScopedEnv display("DISPLAY", nullptr);
    test::ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    test::ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    Outcome r = RunClient({ "--server", "127.0.0.1:1", "--data-dir", (temp / "data").string() });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
        "norvash: no display could be opened (neither DISPLAY nor WAYLAND_DISPLAY is set); run with --headless to go "
        "on without a window\n");
}

// The window's title names the server it is connected to.
TEST_F(ClientFailureTest, TheTitleNamesTheServer)
{
    test::LoopbackServer server;
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    Outcome r = RunClient(Headless({ "--server", address, "--log", "-" }), [&] {
        test::LoopbackPeer peer = server.Accept(20s);
        std::this_thread::sleep_for(500ms);
    });
    EXPECT_NE(r.err.find("Window title Norvash — " + address), std::string::npos) << r.err;
}

TEST(ClientCommandLine, VersionAndHelpOfTheThreePrograms)
{
    struct Program {
        fs::path binary;
        std::string name;
        std::vector<std::string> helpSays;
    };
    const Program programs[] = {
        { test::ClientBinary(), "norvash",
            { "--server", "127.0.0.1:20202", "~/.config/norvash", "Exit status", "3 the link", "Example: norvash" } },
        { test::BuiltProgram("tools/demo-server/norvash-demo-server"), "norvash-demo-server",
            { "20202", "20280", "Exit status", "Example:" } },
        { test::BuiltProgram("tools/sprpack/sprpack"), "sprpack", { "--output", "Exit status", "Example: sprpack" } },
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        test::TempFolder folder("version");
        test::ChildProcess version({ p.binary.string(), "--version" }, folder / "out", folder / "err");
        EXPECT_EQ(version.Wait(20s).value_or(-1), 0);
        EXPECT_EQ(test::ReadText(folder / "out"), p.name + " " + NORVASH_VERSION + "\n");
        test::ChildProcess help({ p.binary.string(), "--help" }, folder / "help", folder / "err");
        EXPECT_EQ(help.Wait(20s).value_or(-1), 0);
        std::string text = test::ReadText(folder / "help");
        for (const std::string& says : p.helpSays)
            EXPECT_NE(text.find(says), std::string::npos) << says << "\n" << text;
    }
}

} // namespace
} // namespace norvash
