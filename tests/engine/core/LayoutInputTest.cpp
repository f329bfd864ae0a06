// A layout input reads like its value and counts each write that changes it, and only those.
#include "engine/scene/LayoutInput.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <utility>

namespace norvash {
namespace {

// Runs edit and says whether it counted a change.
template <class F> bool Counts(F&& edit)
{
    // Compares a global generation before and after, so it tells whether anything counted, not how
    // often.
    const uint64_t before = LayoutInputs::Generation();
    edit();
    return LayoutInputs::Generation() != before;
}

TEST(LayoutInputTest, OnlyWritesThatChangeTheValueCount)
{
    LayoutInput<std::string> text = "abc";
    LayoutInput<float> size = 14;
    LayoutInput<bool> on = true;
    struct Row {
        const char* name;
        std::function<void()> edit;
        bool counts;
    };
    // The rows share the three inputs and run in order, each starting from what the one before
    // left: "cleared when empty" needs the clearing before it, and the flip needs the flag still
    // true. A new row in between can change what the later ones expect.
    const Row rows[] = {
        { "same string", [&] { text = "abc"; }, false },
        { "same string from a copy", [&] { text = LayoutInput<std::string>("abc"); }, false },
        { "other string", [&] { text = std::string("abd"); }, true },
        { "appended", [&] { text += "e"; }, true },
        { "cleared", [&] { text.clear(); }, true },
        { "cleared when empty", [&] { text.clear(); }, false },
        { "same size", [&] { size = 14.0f; }, false },
        { "other size from an int", [&] { size = 15; }, true },
        { "same flag through exchange", [&] { (void)std::exchange(on, true); }, false },
        { "flag flipped through exchange", [&] { EXPECT_TRUE(std::exchange(on, false)); }, true },
        { "copied, not written",
            [&] {
                // Building a new input from another one must not count, only writing to an
                // existing one.
                LayoutInput<std::string> copy = text;
                (void)copy;
            },
            false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(Counts(row.edit), row.counts) << row.name;
    // The values left by the last writes, to show that the edits took effect as well as being
    // counted.
    EXPECT_EQ(text, "");
    EXPECT_EQ(size, 15.0f);
    EXPECT_FALSE(on);
}

TEST(LayoutInputTest, ReadsAndComparesLikeItsValue)
{
    LayoutInput<std::string> text = "hello";
    // Must bind to the stored string itself, which the address check below proves. A conversion
    // that returned a copy would leave the view on the next line dangling.
    const std::string& held = text;
    std::string_view view = text;
    EXPECT_EQ(&held, &text.Get());
    EXPECT_EQ(view, "hello");
    EXPECT_TRUE(text == "hello" && "hello" == text && text != "other" && text == std::string("hello"));
    EXPECT_EQ(text.size(), 5u);
    EXPECT_FALSE(text.empty());
    LayoutInput<float> size = 14;
    // The arithmetic goes through the conversion to float: 14 * 2 + 1 = 29.
    EXPECT_FLOAT_EQ(size * 2 + 1, 29.0f);
    LayoutInput<bool> on = false;
    EXPECT_TRUE(!on && on != true);
}

} // namespace
} // namespace norvash
