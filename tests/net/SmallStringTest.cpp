#include "net/SmallString.h"
#include "net/InPacket.h"
#include "net/OutPacket.h"
#include "net/PacketType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvash {
namespace {

// Lengths around every boundary of the inline form: the word-sized moves (4, 8, 16, 24) and
// the inline capacity (31).
const size_t kLengths[] = { 0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 23, 24, 25, 30, 31, 32, 33, 100 };

std::string Text(size_t n, char first = 'a')
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += char(first + i % 26);
    return s;
}

TEST(SmallStringTest, EveryLengthHoldsItsBytesInlineUpTo31)
{
    for (size_t n : kLengths) {
        SCOPED_TRACE(n);
        const std::string s = Text(n);
        SmallString made(s);
        EXPECT_EQ(made.view(), s);
        EXPECT_EQ(made.size(), n);
        EXPECT_EQ(made.c_str()[n], '\0');
        EXPECT_EQ(made.IsInline(), n <= SmallString::kInlineCapacity);

        // Decoded from the wire, at the end of a payload and with more after it.
        for (bool more : { false, true }) {
            OutPacket out(PacketType::gui);
            out.writeString(s);
            if (more)
                out.writeString("tail of the payload, long enough to read past");
            InPacket in(out.GetBuffer());
            SmallString read("something there before");
            in.readString(read);
            EXPECT_EQ(read, made) << "the inline form is one pattern, however it was made";
            EXPECT_EQ(read.view(), s);
            EXPECT_EQ(in.Available() > 0, more);
        }

        // Copies, moves and assignments between the inline and the heap form.
        for (size_t m : { size_t(3), size_t(40) }) {
            SmallString other(Text(m, 'k'));
            other = made;
            EXPECT_EQ(other, made);
            SmallString moved(std::move(other));
            EXPECT_EQ(moved, made);
            EXPECT_TRUE(other.empty());
            EXPECT_EQ(other, SmallString());
            SmallString target(Text(m, 'z'));
            target = std::move(moved);
            EXPECT_EQ(target.view(), s);
            // Assigned itself (through a reference, which the compiler does not take for a slip).
            const SmallString& same = target;
            target = same;
            EXPECT_EQ(target.view(), s);
            target = target.view().substr(n / 2);
            EXPECT_EQ(target.view(), s.substr(n / 2));
        }
    }
}

TEST(SmallStringTest, ComparesAndJoinsLikeAString)
{
    SmallString a("color"), b(std::string("count"));
    EXPECT_TRUE(a == "color");
    EXPECT_TRUE("color" == a);
    EXPECT_TRUE(a == std::string("color"));
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(a < std::string_view("colour"));
    EXPECT_EQ("[" + a + "]", "[color]");
    EXPECT_EQ(std::string("x.") + b + "." + a, "x.count.color");
    std::string joined = "k=";
    joined += a;
    EXPECT_EQ(joined, "k=color");
    const std::string& bound = a; // converts to a std::string where one is wanted
    EXPECT_EQ(bound, "color");
    EXPECT_EQ(::testing::PrintToString(a), "color") << "test failures print the text";
    EXPECT_EQ(SmallString(Text(40)), Text(40));
    EXPECT_FALSE(SmallString(Text(40)) == Text(41));
}

TEST(SmallStringTest, NonAsciiIsRepairedAsTheStringReaderDoes)
{
    // A valid two-byte character, one cut short and a stray continuation byte, at lengths on
    // both sides of the inline capacity.
    for (size_t pad : { size_t(0), size_t(20), size_t(29), size_t(30), size_t(40) }) {
        for (std::string tail : { std::string("\xC3\xA9"), std::string("\xC3"), std::string("\xA9x") }) {
            const std::string s = Text(pad) + tail;
            SCOPED_TRACE(::testing::PrintToString(s));
            OutPacket out(PacketType::gui);
            out.writeString(s);
            out.writeString(s);
            InPacket in(out.GetBuffer());
            SmallString read;
            in.readString(read);
            EXPECT_EQ(read.view(), in.readString());
        }
    }
}

} // namespace
} // namespace norvash
