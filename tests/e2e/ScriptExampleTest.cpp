// The README's example script for game-server developers, run as it stands against the real
// demo server; and the same script with one expectation the server does not meet.
#include "tests/e2e/DemoServerProcess.h"
#include "tests/e2e/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace norvash::e2e {
namespace {

namespace fs = std::filesystem;
using test::ClientBinary;

// The lines between the README's script example markers, without the code fence.
std::string ReadmeExample()
{
    std::string text = test::ReadText(fs::path(NORVASH_TEST_SOURCE) / "README.md");
    size_t begin = text.find("<!-- script example: begin -->");
    size_t end = text.find("<!-- script example: end -->");
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return {};
    std::string block = text.substr(begin, end - begin);
    std::string script;
    std::istringstream lines(block);
    std::string line;
    std::getline(lines, line); // the marker
    while (std::getline(lines, line))
        if (line.rfind("```", 0) != 0)
            script += line + "\n";
    return script;
}

int RunClient(const DemoServerProcess& server, const fs::path& folder, const fs::path& script, const char* name)
{
    test::ChildProcess client(
        { ClientBinary().string(), "--headless", "--size", "1080x1920", "--fixed-step", "0.0333333", "--server",
            "127.0.0.1:" + std::to_string(server.Port()), "--assets", server.AssetsUrl(), "--data-dir",
            (folder / name).string(), "--script", script.string() },
        folder / (std::string(name) + ".out"), folder / (std::string(name) + ".err"));
    return client.Wait(std::chrono::seconds(120)).value_or(-1);
}

TEST(ScriptExampleTest, TheReadmeExampleLogsInChatsAndSeesItsLineComeBack)
{
    if (!fs::exists(ClientBinary()))
        GTEST_SKIP() << "the client binary " << ClientBinary() << " has not been built";
    fs::path folder = TestFolder("script-example");
    DemoServerProcess server(folder);
    const std::string example = ReadmeExample();
    ASSERT_NE(example.find("quit"), std::string::npos) << "no script example in the README";

    fs::path script = folder / "login.script";
    std::ofstream(script) << example;
    ASSERT_EQ(RunClient(server, folder, script, "client"), 0) << test::ReadText(folder / "client.err");
    EXPECT_TRUE(fs::exists(folder / "lobby.png"));
    auto reports = server.Reports();
    EXPECT_NE(std::find(reports.begin(), reports.end(), "lobby.say.text hello from the script"), reports.end())
        << test::ReadText(folder / "server.log");

    // The same script expecting another caption: it stops at that line, with status 4, the line
    // and a screenshot beside the script.
    std::string wrong = example;
    const std::string title = "expect-text login.play Play";
    size_t at = wrong.find(title);
    ASSERT_NE(at, std::string::npos);
    wrong.replace(at, title.size(), "expect-text login.play Start");
    int line = 1 + static_cast<int>(std::count(wrong.begin(), wrong.begin() + static_cast<long>(at), '\n'));
    fs::path failing = folder / "wrong.script";
    std::ofstream(failing) << wrong;
    EXPECT_EQ(RunClient(server, folder, failing, "wrong"), 4);
    std::string err = test::ReadText(folder / "wrong.err");
    EXPECT_NE(err.find("norvash: " + failing.string() + ":" + std::to_string(line)
                  + ": expect-text login.play Start: login.play shows 'Play'"),
        std::string::npos)
        << err;
    EXPECT_TRUE(fs::exists(folder / "wrong.script.fail.png"));
}

} // namespace
} // namespace norvash::e2e
