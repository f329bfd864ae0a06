// The scripts players write, as the desktop text backend shapes and draws them.
#include "engine/platform/sdl/text/SdlTextRasterizer.h"
#include "engine/ui/TextRasterizer.h"

#include <gtest/gtest.h>

namespace norvash {
namespace {

class ScriptShapingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TextRasterizer::Current())
            SdlTextRasterizer::Install();
        r = TextRasterizer::Current();
    }
    float Width(std::string_view text) { return r->Measure({ text, "sans-serif", 32 }).x; }
    TextBitmap Draw(std::string_view text) { return r->Render({ text, "sans-serif", 32 }); }
    TextRasterizer* r = nullptr;
};

// Arabic letters join: a word shaped as a whole takes the joined forms, narrower than the same
// letters drawn apart, and a space inside the run keeps both words joined.
TEST_F(ScriptShapingTest, ArabicIsShapedAsAWholeRun)
{
    for (std::string_view word : { "سلام", "مرحبا" }) {
        SCOPED_TRACE(word);
        float apart = 0;
        for (size_t i = 0; i < word.size(); i += 2)
            apart += Width(word.substr(i, 2));
        EXPECT_LT(Width(word), apart - 4) << "joined forms";
    }
    const std::string line = "مرحبا سلام";
    EXPECT_NEAR(Width(line), Width("مرحبا") + Width(" ") + Width("سلام"), 3);
}

// Chinese, Japanese and Korean come from a font that has them: each draws differently from a
// character that no font has (the empty box of the primary font).
TEST_F(ScriptShapingTest, ChineseJapaneseAndKoreanHaveTheirGlyphs)
{
    const TextBitmap missing = Draw("\xEE\x80\x80"); // U+E000, a private-use character
    for (std::string_view text : { "中", "文", "の", "カ", "한", "글" }) {
        SCOPED_TRACE(text);
        TextBitmap drawn = Draw(text);
        ASSERT_GT(drawn.width, 0);
        EXPECT_NE(drawn.rgba, missing.rgba) << "not the empty box";
    }
}

} // namespace
} // namespace norvash
