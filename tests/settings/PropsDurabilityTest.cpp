#include "engine/core/Log.h"
#include "engine/services/AtomicFile.h"
#include "settings/Props.h"
#include "tests/settings/SettingsFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace norvash {
namespace {

using PropsDurabilityTest = test::SettingsFixture;

// Runs in a child process: raises "counter" by one setting at a time, forever, and writes each
// value to out once Props::Set has returned with it.
[[noreturn]] void CountForever(int out)
{
    Log::SetEnabled(false);
    PersistentStore::Close();
    int32_t n = Props::Get("counter", int32_t { 0 }).As<int32_t>();
    while (true) {
        ++n;
        Props::Set("counter", n);
        if (::write(out, &n, sizeof n) != sizeof n)
            ::_exit(1);
    }
}

// A process that writes settings is killed at random moments, again and again. Each time, the
// store reads back whole, with every other setting intact, and holds the counter either as the
// child last reported it or one write further (a write that was done but not yet reported).
TEST_F(PropsDurabilityTest, StoreSurvivesAKillAtAnyMoment)
{
    const std::string filler(200, 'x');
    for (int i = 0; i < 40; ++i)
        Props::Set("setting" + std::to_string(i), filler + std::to_string(i));
    Props::Set("counter", int32_t { 0 });

    std::mt19937 random(20202);
    std::uniform_int_distribution<int> delayMicroseconds(0, 30000);
    int32_t before = 0;
    int strayTemporaries = 0, doneButUnreported = 0;
    constexpr int rounds = 80;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            CountForever(fds[1]);
        }
        ::close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself";

        int32_t reported = before, n;
        while (::read(fds[0], &n, sizeof n) == sizeof n)
            reported = n;
        ::close(fds[0]);
        if (std::filesystem::exists(AtomicFile::TemporaryPath(folder / "prefs.json", child)))
            ++strayTemporaries;

        NextRun();
        ASSERT_FALSE(std::filesystem::exists(folder / "prefs.json.bad"));
        ASSERT_FALSE(LoggedPrefix("error:")) << logLines.back();
        Value counter = Props::Get("counter", Value());
        ASSERT_TRUE(counter.Is<int32_t>()) << counter.ToString();
        int32_t stored = counter.As<int32_t>();
        ASSERT_TRUE(stored == reported || stored == reported + 1) << stored << " after " << reported;
        doneButUnreported += stored == reported + 1;
        ASSERT_EQ(Props::Get().Count(), 41u);
        ASSERT_EQ(Props::Get("setting39", Value()), Value(filler + "39"));
        before = stored;
    }
    EXPECT_GT(before, 0) << "the children got to write";
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string> { "prefs.json" }) << "temporary files of killed writers are cleared";
    std::cout << rounds << " kills: " << before << " writes, " << strayTemporaries << " killed mid-write, "
              << doneButUnreported << " done but unreported\n";
}

} // namespace
} // namespace norvash
