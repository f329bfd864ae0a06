// The desktop text backend's layouts of long texts: a changed text is laid out again only
// around its change, and must come out exactly as if it had been laid out from nothing; and the
// fonts it keeps open stay bounded however many names and sizes a server sends.
#include "engine/platform/sdl/text/FontLibrary.h"
#include "engine/platform/sdl/text/SdlTextRasterizer.h"
#include "engine/ui/TextRasterizer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace norvash {
namespace {

constexpr float kSize = 20;
constexpr float kWrap = 300;

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TextRasterizer::Current())
            SdlTextRasterizer::Install();
        r = TextRasterizer::Current();
    }

    // Lays out texts that share nothing with any other at the size and width of the tests, so
    // that the next text is laid out from nothing.
    void Forget()
    {
        for (int i = 0; i < 8; ++i)
            r->Measure({ "\x01" + std::to_string(i) + "\x02", "sans-serif", kSize, kWrap });
    }

    struct Drawn {
        Vec2 size;
        std::vector<TextBitmap> windows;
    };
    // The block's size and three windows of it: its top, its middle and its bottom.
    Drawn Draw(const std::string& text)
    {
        Drawn d;
        TextRequest request { text, "sans-serif", kSize, kWrap };
        d.size = r->Measure(request);
        for (float at : { 0.0f, 0.5f, 1.0f }) {
            request.windowPosition = { 0, std::max(0.0f, (d.size.y - 400) * at) };
            request.windowSize = { d.size.x, 400 };
            d.windows.push_back(r->Render(request));
        }
        return d;
    }

    TextRasterizer* r = nullptr;
};

// Words of random lengths, now and then a word too long for a line, a run of blanks, a line
// ending in CR LF, a paragraph break.
std::string Prose(unsigned seed, size_t length, bool paragraphs)
{
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < length) {
        int kind = int(random() % 100);
        if (kind < 2)
            text += std::string(200 + random() % 300, char('a' + random() % 26));
        else
            text += std::string(1 + random() % 9, char('a' + random() % 26));
        int gap = int(random() % 100);
        if (paragraphs && gap < 4)
            text += gap < 2 ? "\n" : "\r\n";
        else
            text += gap < 8 ? "   " : " ";
    }
    return text;
}

TEST_F(TextLayoutTest, AChangedTextIsLaidOutAsIfFromNothing)
{
    struct Edit {
        const char* name;
        size_t at; // from the start, or from the end when fromEnd
        bool fromEnd;
        size_t erase;
        std::string insert;
    };
    const std::vector<Edit> edits = {
        { "a letter at the start", 0, false, 1, "W" },
        { "a word before the start", 0, false, 0, "Hello " },
        { "the first word gone", 0, false, 6, "" },
        { "a letter in the middle", 5000, false, 1, "m" },
        { "a paragraph break in the middle", 7000, false, 0, "\n" },
        { "two words joined in the middle", 9000, false, 1, "" },
        { "the last letter", 1, true, 1, "9" },
        { "a line appended", 0, true, 0, "\nthe next line of the log" },
        { "the end cut", 300, true, 300, "" },
        { "a long word near the end", 50, true, 0, std::string(900, 'w') },
    };
    for (bool paragraphs : { false, true }) {
        std::string text = Prose(paragraphs ? 7 : 3, 30000, paragraphs);
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::string(e.name) + (paragraphs ? ", with paragraphs" : ", one paragraph"));
            Forget();
            Draw(text);
            std::string changed = text;
            size_t at = e.fromEnd ? changed.size() - e.at : e.at;
            changed.replace(at, e.erase, e.insert);
            Drawn after = Draw(changed); // laid out from the text before
            Forget();
            Drawn fresh = Draw(changed);
            ASSERT_EQ(after.size, fresh.size);
            ASSERT_GT(fresh.size.y, 100 * r->LineHeight("sans-serif", kSize));
            for (size_t w = 0; w < fresh.windows.size(); ++w) {
                SCOPED_TRACE(w);
                EXPECT_EQ(after.windows[w].top, fresh.windows[w].top);
                EXPECT_EQ(after.windows[w].height, fresh.windows[w].height);
                EXPECT_TRUE(after.windows[w].rgba == fresh.windows[w].rgba);
            }
        }
    }
}

// A layout is the same whether its lines were broken at the start, kept from the text before
// or picked up again after the change: a text edited many times over stays right.
TEST_F(TextLayoutTest, ManyEditsInARowStayRight)
{
    std::string text = Prose(11, 12000, true);
    std::mt19937 random(5);
    Forget();
    for (int i = 0; i < 40; ++i) {
        size_t at = random() % text.size();
        if (random() % 2)
            text.erase(at, std::min<size_t>(random() % 20, text.size() - at));
        else
            text.insert(at, i % 3 ? " inserted words " : "x\n");
        Draw(text);
    }
    Drawn after = Draw(text);
    Forget();
    Drawn fresh = Draw(text);
    ASSERT_EQ(after.size, fresh.size);
    for (size_t w = 0; w < fresh.windows.size(); ++w)
        EXPECT_TRUE(after.windows[w].rgba == fresh.windows[w].rgba) << w;
}

// Names and sizes from the server: the library keeps a bounded number of chains and families,
// the least recently used going first, and a chain closed is made again when asked for.
TEST_F(TextLayoutTest, TheFontCacheIsBoundedAndKeepsWhatIsInUse)
{
    FontLibrary fonts;
    ASSERT_TRUE(fonts.Ready());
    FontChain* kept = &fonts.Chain("sans-serif", 20);
    ASSERT_NE(kept->Primary(), nullptr);
    for (int i = 0; i < 300; ++i) {
        FontChain& c = fonts.Chain(i % 2 ? "sans-serif" : "family " + std::to_string(i), 1 + i);
        EXPECT_NE(c.Primary(), nullptr) << "an unknown family falls back to an installed font";
        // The one in use every time stays.
        EXPECT_EQ(&fonts.Chain("sans-serif", 20), kept);
        EXPECT_LE(fonts.ChainCount(), FontLibrary::kMaxChains);
        EXPECT_LE(fonts.FamilyCount(), FontLibrary::kMaxFamilies);
    }
    // A chain closed long ago opens again and draws.
    FontChain& again = fonts.Chain("family 0", 1);
    ASSERT_NE(again.Primary(), nullptr);
    EXPECT_NE(again.FontFor(U'a'), nullptr);
    EXPECT_GT(TTF_FontLineSkip(again.Primary()), 0);
}

} // namespace
} // namespace norvash
