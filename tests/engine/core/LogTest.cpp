#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace norvash {
namespace {

class LogTest : public testing::Test {
protected:
    void SetUp() override
    {
        Log::SetEnabled(true);
        Log::SetSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    void TearDown() override
    {
        Log::SetFile("-");
        Log::SetEnabled(false);
    }
    std::vector<std::string> lines;
};

// Names and texts in log lines come from the server: a control character in one must not
// start a line of its own, so that no line can be forged.
TEST_F(LogTest, ControlCharactersAreEscapedSoEveryCallIsOneLine)
{
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        { "Loader loaded a.png 200", "Loader loaded a.png 200" },
        { "Not found image x.png\nerror: Packet 1 7", "Not found image x.png\\nerror: Packet 1 7" },
        { "a\rb\tc", "a\\rb\\tc" }, { std::string("nul\0bell\a", 9), "nul\\x00bell\\x07" },
        { "esc\x1b[2Jdel\x7f", "esc\\x1B[2Jdel\\x7F" }, { "k\xc3\xa4se", "k\xc3\xa4se" }, // UTF-8 stays as it is
    };
    for (const Case& c : cases) {
        lines.clear();
        Log::Info(c.in);
        Log::Error(c.in);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.out);
        EXPECT_EQ(lines[1], c.out);
    }
}

} // namespace
} // namespace norvash

namespace norvash {
namespace {

// A worker may log (a library that cannot be opened on a decode worker) while the frame thread
// does: every line arrives whole, none lost.
TEST_F(LogTest, LinesFromSeveralThreadsArriveWhole)
{
    constexpr int kLines = 5000;
    auto write = [](char tag) {
        for (int i = 0; i < kLines; ++i)
            Log::Info(std::string(40, tag));
    };
    std::thread worker(write, 'w');
    write('f');
    worker.join();
    ASSERT_EQ(lines.size(), 2u * kLines);
    for (const std::string& line : lines)
        EXPECT_TRUE(line == std::string(40, 'w') || line == std::string(40, 'f')) << line;
}

} // namespace
} // namespace norvash
