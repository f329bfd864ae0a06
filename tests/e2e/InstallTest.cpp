// An installation into a prefix of its own, as a user or a package makes one, and the installed
// client run headless against the installed demo server: each finds what it needs from where
// it was installed, not from the build.
#include "tests/e2e/TestFolder.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>

namespace norvash::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(InstallTest, TheInstalledClientPlaysAgainstTheInstalledDemoServer)
{
    // An unset variable fails the test here instead of handing a null pointer to the string list
    // below.
    const char* build = std::getenv("NORVASH_BUILD");
    ASSERT_NE(build, nullptr);
    fs::path folder = TestFolder("install");
    fs::path prefix = folder / "prefix";
    {
        // Both output streams share one file, so the failure message shows the whole install log.
        // A run without an exit status after 120 s becomes -1 and fails like any nonzero status.
        test::ChildProcess install({ NORVASH_CMAKE, "--install", build, "--prefix", prefix.string() },
            folder / "install.out", folder / "install.out");
        ASSERT_EQ(install.Wait(120s).value_or(-1), 0) << test::ReadText(folder / "install.out");
    }
    // EXPECT rather than ASSERT lets one run list every missing file.
    for (const char* file :
        { "bin/norvash", "bin/norvash-demo-server", "bin/sprpack", "share/norvash/resources/Loading.spr",
            "share/norvash/resources/Disconnect.spr", "share/norvash/resources/Flat/Button.json",
            "share/norvash/resources/icons/norvash.png", "share/norvash/demo-assets/lobby.png",
            "share/applications/norvash.desktop", "share/icons/hicolor/256x256/apps/norvash.png",
            "share/man/man1/norvash.1", "share/man/man1/norvash-demo-server.1", "share/man/man1/sprpack.1" })
        EXPECT_TRUE(fs::exists(prefix / file)) << file;
    // CMake's own working folder must not come along with the resources.
    EXPECT_FALSE(fs::exists(prefix / "share/norvash/resources/CMakeFiles"));
    std::string desktop = test::ReadText(prefix / "share/applications/norvash.desktop");
    // The newline in the search pins the end of the value: "Exec=norvash --x" or an absolute path
    // would not match.
    EXPECT_NE(desktop.find("Exec=norvash\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("Icon=norvash\n"), std::string::npos) << desktop;

    // The installed programs, run from the prefix alone.
    test::ChildProcess server({ (prefix / "bin/norvash-demo-server").string(), "--port", "0", "--http-port", "0",
                                  "--log", (folder / "server.log").string() },
        folder / "server.out", folder / "server.err");
    // The ports are given as 0, so the real addresses are known only from what the server prints.
    // The asset line comes after the game line, so waiting for it covers both.
    ASSERT_TRUE(test::WaitForText(
        folder / "server.out", [](const std::string& t) { return t.find("Asset server on") != std::string::npos; },
        10s))
        << test::ReadText(folder / "server.err");
    std::smatch m;
    // The matches in m point into this string, so it must stay alive and unchanged while m is
    // used.
    std::string said = test::ReadText(folder / "server.out");
    ASSERT_TRUE(std::regex_search(said, m, std::regex(R"(Game server on (\S+)\nAsset server on (\S+) serving (.*)\n)")))
        << said;
    // No asset folder was passed on the command line, so the server had to find this one by
    // itself.
    EXPECT_EQ(fs::path(m[3].str()), prefix / "share/norvash/demo-assets") << "the installed assets";

    fs::path shot = folder / "installed.png";
    // The client gets the two printed addresses and a data folder inside the test's own. The
    // picture is due at 3 s, one second before the exit at 4 s.
    test::ChildProcess client({ (prefix / "bin/norvash").string(), "--headless", "--server", m[1].str(), "--assets",
                                  m[2].str(), "--data-dir", (folder / "data").string(), "--fixed-step", "0.05",
                                  "--exit-after", "4", "--screenshot", "3:" + shot.string(), "--log", "-" },
        folder / "client.out", folder / "client.out");
    EXPECT_EQ(client.Wait(60s).value_or(-1), 0) << test::ReadText(folder / "client.out");
    EXPECT_TRUE(fs::exists(shot));
    // Read only after the client has been waited for, so that its connection and downloads have
    // already happened.
    std::string log = test::ReadText(folder / "server.log");
    EXPECT_NE(log.find("Connect "), std::string::npos) << log;
    EXPECT_NE(log.find("Asset 200 "), std::string::npos) << "the client fetched the lobby's pictures\n" << log;
    EXPECT_EQ(test::ReadText(folder / "client.out").find("error: Resource"), std::string::npos);
}

} // namespace
} // namespace norvash::e2e
