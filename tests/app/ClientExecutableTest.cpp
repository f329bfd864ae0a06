// The norvash executable as a user runs it: its command line, and a headless run against a
// scripted game server, read back from its log.
#include "app/ClientOptions.h"
#include "net/InPacket.h"
#include "net/PacketType.h"
#include "net/ValueMap.h"
#include "tests/support/GamePeer.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace norvash {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string output; // standard output and error together
};

fs::path Binary()
{
    const char* build = std::getenv("NORVASH_BUILD");
    return fs::path(build ? build : ".") / "app" / "norvash";
}

// Starts the client; the caller waits for it with Wait.
class Client {
public:
    explicit Client(std::vector<std::string> args)
    {
        out_ = fs::temp_directory_path()
            / ("norvash-exe-" + std::to_string(::getpid()) + "-" + std::to_string(++serial_));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> all { Binary().string() };
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    Outcome Wait()
    {
        Outcome r;
        if (pid_ > 0) {
            int status = 0;
            for (int i = 0; i < 600; ++i) { // at most 60 s
                if (waitpid(pid_, &status, WNOHANG) == pid_) {
                    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (pid_ > 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
        std::ifstream in(out_);
        std::stringstream s;
        s << in.rdbuf();
        r.output = s.str();
        fs::remove(out_);
        return r;
    }

private:
    pid_t pid_ = -1;
    fs::path out_;
    static inline int serial_ = 0;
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
    fs::path data = fs::temp_directory_path() / ("norvash-exe-data-" + std::to_string(::getpid()));
    fs::remove_all(data);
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
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Got pref platform android"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Got pref width 360"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(shot));
    // The lost link stored the fallback server for the next start.
    std::ifstream prefs(data / "prefs.json");
    std::stringstream s;
    s << prefs.rdbuf();
    EXPECT_NE(s.str().find("i20202"), std::string::npos) << s.str();
    fs::remove_all(data);
}

TEST(ClientExecutable, MissingResourcesFolderIsAStartUpFailure)
{
    Outcome r = Client({ "--headless", "--resources", "/nonexistent/norvash", "--exit-after", "1" }).Wait();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("no resources folder"), std::string::npos) << r.output;
}

} // namespace
} // namespace norvash
