// The norvash executable as a user runs it: its command line, and a headless run against a
// scripted game server, read back from its log.
#include "app/ClientOptions.h"
#include "net/InPacket.h"
#include "net/PacketType.h"
#include "net/ValueMap.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GamePeer.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace norvash {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string output; // standard output and error together
};

// Starts the client; the caller waits for it with Wait.
class Client {
public:
    explicit Client(std::vector<std::string> args)
        : output_(folder_ / "output")
        , process_(WithBinary(std::move(args)), output_, output_)
    { }
    // The exit status (-1 when it has not ended within a minute) and what it wrote.
    Outcome Wait()
    {
        auto status = process_.Wait(std::chrono::seconds(60));
        return { status.value_or(-1), test::ReadText(output_) };
    }

private:
    static std::vector<std::string> WithBinary(std::vector<std::string> args)
    {
        args.insert(args.begin(), test::ClientBinary().string());
        return args;
    }

    test::TempFolder folder_ { "exe" };
    fs::path output_;
    test::ChildProcess process_;
};

TEST(ClientCommandLine, BadOptionsExitWithStatusTwoAndOneLine)
{
    for (std::vector<std::string> args :
        { std::vector<std::string> { "--server", "localhost" }, { "--server", "h:0" }, { "--server", "h:70000" },
            { "--size", "12" }, { "--fixed-step", "-1" }, { "--screenshot", "soon" }, { "--frobnicate" } }) {
        Outcome r = Client(args).Wait();
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_EQ(r.output.rfind("norvash: ", 0), 0u) << r.output;
    }
    Outcome help = Client({ "--help" }).Wait();
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--fixed-step"), std::string::npos);
}

TEST(ClientCommandLine, ParsesServerSizeAndScreenshots)
{
    const char* argv[] = { "norvash", "--server", "example.org:40000", "--size", "720x1280", "--screenshot",
        "1.5:a.png", "--screenshot", "3:b.png", "--headless" };
    auto parsed = ClientOptions::Parse(10, argv);
    auto* o = std::get_if<ClientOptions>(&parsed);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->serverHost, "example.org");
    EXPECT_EQ(o->serverPort, 40000) << "ports above 32767 are ports too";
    EXPECT_EQ(o->size, (std::pair { 720, 1280 }));
    ASSERT_EQ(o->screenshots.size(), 2u);
    EXPECT_EQ(o->screenshots[0].time, 1.5);
    EXPECT_EQ(o->screenshots[1].file, "b.png");
    EXPECT_TRUE(o->headless);
}

TEST(ClientExecutable, HeadlessRunSendsInitAndQuitsTwoSecondsAfterTheLinkIsLost)
{
    test::LoopbackServer server;
    test::TempFolder temp("exe-data");
    fs::path data = temp / "data";
    fs::path shot = data / "shot.png";
    Client client({ "--headless", "--server", "127.0.0.1:" + std::to_string(server.Port()), "--data-dir", data.string(),
        "--fixed-step", "0.05", "--exit-after", "30", "--size", "360x640", "--screenshot", "0.5:" + shot.string(),
        "--log", "-" });
    test::GamePeer peer(server.Accept(std::chrono::seconds(20)));
    std::optional<test::GamePeer::Frame> init;
    for (int i = 0; i < 200 && !init; ++i) {
        init = peer.Poll();
        if (!init)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(init);
    EXPECT_EQ(init->type, PacketType::init);
    peer.Socket().Close();
    Outcome r = client.Wait();
    // A lost link is no normal end: its own status, and one line naming the server and why.
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find(
                  "norvash: lost the link to 127.0.0.1:" + std::to_string(server.Port()) + ": closed by the server\n"),
        std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Got pref platform android"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Got pref width 360"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(shot));
    // The lost link stored the fallback server for the next start.
    std::ifstream prefs(data / "prefs.json");
    std::stringstream s;
    s << prefs.rdbuf();
    EXPECT_NE(s.str().find("i20202"), std::string::npos) << s.str();
}

TEST(ClientExecutable, MissingResourcesFolderIsAStartUpFailure)
{
    Outcome r = Client({ "--headless", "--resources", "/nonexistent/norvash", "--exit-after", "1" }).Wait();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("no resources folder"), std::string::npos) << r.output;
}

} // namespace
} // namespace norvash
