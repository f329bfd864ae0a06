/*
 * Checks the reader that walks through a script line by line, and the helpers that load a script
 * file and word its errors. Lines that are blank or start with '#' are passed over but still
 * counted, so a reported number matches what an editor shows.
 */
#include "engine/core/ScriptLines.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace norvash {
namespace {

// Each line given, as "NUMBER:TEXT".
std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> out;
    ScriptLines lines(text);
    std::string_view line;
    while (lines.Next(line))
        out.push_back(std::to_string(lines.Number()) + ":" + std::string(line));
    return out;
}

TEST(ScriptLinesTest, NumbersEveryLineAndGivesOnlyThoseThatHoldSomething)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        { "", {} },
        { "\n\n", {} },
        { "a", { "1:a" } },
        { "a\n", { "1:a" } },
        { "a\r\nb\r\n", { "1:a", "2:b" } },
        { "a\r\r\n", { "1:a\r" } },
        { "# note\n \t\n\r\n  # kept\nlast", { "4:  # kept", "5:last" } },
        { "a\rb\n \tc \n", { "1:a\rb", "2: \tc " } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.text), c.lines) << '"' << c.text << '"';
}

TEST(ScriptLinesTest, ErrorsNameTheScriptAndLineAndAFileIsReadWhole)
{
    ScriptLines lines("\nx\n");
    std::string_view line;
    ASSERT_TRUE(lines.Next(line));
    EXPECT_EQ(lines.Error("in.txt", "bad"), "in.txt:2: bad");

    test::TempFolder folder("script-lines");
    const std::filesystem::path file = folder.Path() / "s.txt";
    // The length is stated because the text holds a zero byte, at which a plain C string would
    // end.
    const std::string bytes("one\r\n\0two", 9);
    std::ofstream(file, std::ios::binary) << bytes;
    std::string error;
    EXPECT_EQ(ScriptLines::Read(file, error), bytes);
    EXPECT_FALSE(ScriptLines::Read(folder.Path() / "none.txt", error));
    EXPECT_EQ(error, (folder.Path() / "none.txt").string() + ": cannot be read");
}

} // namespace
} // namespace norvash
