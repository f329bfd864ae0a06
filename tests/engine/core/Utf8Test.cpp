/*
 * Runs one table of good and malformed byte strings through every UTF-8 helper and checks that
 * they agree. Decode sets the boundaries: it gives a code point and the number of bytes used, and
 * a malformed sequence counts as one replacement character. Repairing, counting, stepping forward
 * and back, and cutting must all stop at those same boundaries, or a cursor could land inside a
 * character.
 */
#include "engine/core/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvash {
namespace {

// U+FFFD, the replacement character, in its three UTF-8 bytes.
constexpr const char* kBad = "\xEF\xBF\xBD";

struct Case {
    // Names the case in failure messages, since the raw bytes would be hard to read there.
    const char* what;
    std::string in;
    // What AppendValid makes of it.
    std::string valid;
    // The code points Decode reads, one after the other.
    std::vector<char32_t> codePoints;
};

const std::vector<Case>& Cases()
{
    // A lead byte takes the continuation bytes that follow it, up to the length it announces, even
    // if the result is overlong, a surrogate or too large; together they give one replacement.
    // Stray continuations and bytes such as F8 that begin nothing give one each. A string with a
    // zero byte needs its length stated: 1 + 2 + 3 + 4 = 10 bytes for the smallest values.
    static const std::vector<Case> cases = {
        { "empty", "", "", {} },
        { "ASCII", "a/z", "a/z", { 'a', '/', 'z' } },
        { "two bytes", "\xC3\xA9", "\xC3\xA9", { 0xE9 } },
        { "three bytes", "\xE2\x82\xAC", "\xE2\x82\xAC", { 0x20AC } },
        { "four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", { 0x1F600 } },
        { "smallest of each length", std::string("\x00\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", 10),
            std::string("\x00\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", 10), { 0, 0x80, 0x800, 0x10000 } },
        { "largest", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", { 0x10FFFF } },
        { "around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", "\xED\x9F\xBF\xEE\x80\x80", { 0xD7FF, 0xE000 } },
        { "cut after the lead", "b\xC3", std::string("b") + kBad, { 'b', 0xFFFD } },
        { "cut inside three bytes, then text", "\xE2\x82z", std::string(kBad) + "z", { 0xFFFD, 'z' } },
        { "cut inside four bytes", "\xF0\x9F\x98", kBad, { 0xFFFD } },
        { "stray continuation", "\xA9", kBad, { 0xFFFD } },
        { "two stray continuations", "a\x80\xBF", std::string("a") + kBad + kBad, { 'a', 0xFFFD, 0xFFFD } },
        { "continuation after a whole character", "\xC3\xA9\xA9", std::string("\xC3\xA9") + kBad, { 0xE9, 0xFFFD } },
        { "overlong slash", "\xC0\xAF", kBad, { 0xFFFD } },
        { "overlong three bytes", "\xE0\x80\xAF", kBad, { 0xFFFD } },
        { "overlong four bytes", "\xF0\x82\x82\xAC", kBad, { 0xFFFD } },
        { "surrogate", "\xED\xA0\x80", kBad, { 0xFFFD } },
        { "above U+10FFFF", "\xF4\x90\x80\x80", kBad, { 0xFFFD } },
        { "lead F5", "\xF5\x80\x80\x80", kBad, { 0xFFFD } },
        { "bytes that begin nothing", "\xF8\xFF", std::string(kBad) + kBad, { 0xFFFD, 0xFFFD } },
        { "lead then ASCII",
            "\xC3"
            "a",
            std::string(kBad) + "a", { 0xFFFD, 'a' } },
    };
    return cases;
}

TEST(Utf8Test, DecodesGoodAndBadSequences)
{
    for (const Case& c : Cases()) {
        std::vector<char32_t> read;
        std::vector<size_t> starts;
        for (size_t i = 0; i < c.in.size();) {
            Utf8::Decoded d = Utf8::Decode(c.in, i);
            // A length of zero inside the text would keep this loop from ever ending, so the test
            // stops here.
            ASSERT_GT(d.length, 0u) << c.what;
            // Holds because no input in the table contains a genuine U+FFFD, which would be valid
            // and still equal the replacement.
            EXPECT_EQ(d.valid, d.codePoint != Utf8::kReplacement) << c.what;
            read.push_back(d.codePoint);
            starts.push_back(i);
            i += d.length;
        }
        EXPECT_EQ(read, c.codePoints) << c.what;
        EXPECT_EQ(Utf8::MakeValid(c.in), c.valid) << c.what;
        EXPECT_EQ(Utf8::IsValid(c.in), c.in == c.valid) << c.what;
        // Repaired text must pass the check, so the replacement character itself counts as valid.
        EXPECT_TRUE(Utf8::IsValid(Utf8::MakeValid(c.in))) << c.what;
        EXPECT_EQ(Utf8::Count(c.in), c.codePoints.size()) << c.what;

        // Walking forward and back stops at the same boundaries.
        std::vector<size_t> back;
        for (size_t at = c.in.size(); at > 0;) {
            at = Utf8::Previous(c.in, at);
            back.insert(back.begin(), at);
        }
        EXPECT_EQ(back, starts) << c.what;
        // From the last start, Next gives the size of the text, not a further boundary.
        for (size_t k = 0; k < starts.size(); ++k)
            EXPECT_EQ(Utf8::Next(c.in, starts[k]), k + 1 < starts.size() ? starts[k + 1] : c.in.size()) << c.what;
    }
    // At either end the helpers stay where they are, so a caller may step without checking first.
    EXPECT_EQ(Utf8::Decode("a", 1).length, 0u) << "nothing past the end";
    EXPECT_EQ(Utf8::Next("a", 1), 1u);
    EXPECT_EQ(Utf8::Previous("a", 0), 0u);
}

TEST(Utf8Test, CutsBetweenCharacters)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC"; // a, é, €: boundaries at 0, 1, 3, 6
    // Indexed by the byte limit: a limit of 2 would split é and falls back to 1, limits 4 and 5
    // fall back to 3, and 7 is more than the text has and gives its full 6.
    const size_t expected[] = { 0, 1, 1, 3, 3, 3, 6, 6 };
    for (size_t max = 0; max < std::size(expected); ++max)
        EXPECT_EQ(Utf8::CutLength(text, max), expected[max]) << max;
    // A malformed sequence is not split either.
    EXPECT_EQ(Utf8::CutLength("\xF0\x9F\x98z", 2), 0u);
    // The three bytes are one cut-off sequence, so a limit of 3 takes them whole where 2 had to
    // leave them all out.
    EXPECT_EQ(Utf8::CutLength("\xF0\x9F\x98z", 3), 3u);
}

} // namespace
} // namespace norvash
