#include "engine/loop/FrameLoop.h"
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextRasterizer.h"
#include "engine/ui/UIText.h"
#include "tests/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace norvash {
namespace {

constexpr Color kBackground { 0, 0, 0, 1 };
constexpr Vec2 kScreen { 1080, 1920 };

// Texts as long as a message can carry, made by gui messages and drawn headless as the client
// draws them, with the canvas scale 1.
class LongTextTest : public test::GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        Main::instance->canvas->SetScreenSize(kScreen);
        PlatformOptions options;
        options.headless = true;
        options.screenSize = kScreen;
        std::string error;
        platform_ = SdlPlatform::Create(options, error);
        ASSERT_TRUE(platform_) << error;
        FrameLoop::SetPlatform(&input);
    }
    void TearDown() override
    {
        platform_.reset();
        GuiFixture::TearDown();
    }

    SdlRenderDevice& Device() { return platform_->Device(); }

    // A frame of the client, then the canvas drawn; the screen's pixels, rows from the top.
    std::vector<uint8_t> Draw()
    {
        RunFrames(1);
        Device().Clear(kBackground);
        Main::instance->canvas->Draw(Device());
        Device().Flush();
        return Device().ReadPixels();
    }

    static std::string Lines(int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i ? "\n" : "") + std::to_string(i) + " iiii MMMM " + std::to_string(i * 7919);
        return text;
    }

    // The screen with a text made anew in the list l, from nothing: a new node, and the
    // backend's layouts at its size and width pushed out by texts that share nothing with it.
    std::vector<uint8_t> Fresh(const std::string& text, Vec2 scroll)
    {
        UIText* old = FindNode<UIText>("l.t");
        float width = old ? old->Object().GetRect().computed.width : 0;
        Send("l.t", Value());
        for (float wrap : { width, std::round(width) })
            for (int i = 0; i < 8; ++i)
                TextRasterizer::Current()->Measure({ "\x01" + std::to_string(i), "sans-serif", 44, wrap });
        Send("l.t", Map({ { "type", "Text" }, { "text", text } }));
        return Scrolled(scroll);
    }
    std::vector<uint8_t> Scrolled(Vec2 scroll)
    {
        for (int i = 0; i < 3; ++i) {
            FindNode<ScrollView>("l")->SetNormalizedPosition(scroll);
            Draw();
        }
        return Draw();
    }

    std::unique_ptr<SdlPlatform> platform_;
};

TEST_F(LongTextTest, ALongTextIsRasterizedOncePerChangeAndOnlyAroundWhatIsSeen)
{
    std::string text;
    while (text.size() < 32767)
        text += "words ";
    text.resize(32767);
    Send("t", Map({ { "type", "Text" }, { "text", text } }));
    ASSERT_NE(FindNode<UIText>("t"), nullptr);
    for (int i = 0; i < 3; ++i)
        Draw(); // the fitter settles the text's height
    long rendered = UIText::RenderCount();
    std::vector<uint8_t> first = Draw();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Draw(), first);
    EXPECT_EQ(UIText::RenderCount(), rendered) << "frames where nothing changed rasterize nothing";

    // The text is 440 wide and runs far beyond the screen, above and below: its copy on the
    // device holds a few screens of its width, not the whole text (8192 rows of it before).
    size_t column = size_t(440) * size_t(kScreen.y) * 4;
    EXPECT_GT(Device().CopyBytes(), column / 2);
    EXPECT_LE(Device().CopyBytes(), 3 * column);

    // A colour tints what is kept.
    Send("t.color", Value("#ff0000"));
    std::vector<uint8_t> red = Draw();
    EXPECT_EQ(UIText::RenderCount(), rendered);
    EXPECT_NE(red, first);
    int redPixels = 0;
    for (size_t p = 0; p < red.size(); p += 4)
        redPixels += red[p] > 128 && red[p + 1] < 32 && red[p + 2] < 32;
    EXPECT_GT(redPixels, 10000);

    // A change far from what is seen keeps the pixels; a change of what is seen is one
    // rasterization, in the frame it arrives.
    text.back() = 'x';
    Send("t.text", Value(text));
    EXPECT_EQ(Draw(), red);
    EXPECT_EQ(UIText::RenderCount(), rendered);
    for (size_t at = text.find("words"); at != std::string::npos; at = text.find("words", at + 1))
        text[at] = 'W';
    Send("t.text", Value(text));
    EXPECT_NE(Draw(), red);
    long after = UIText::RenderCount();
    EXPECT_EQ(after, rendered + 1);
    Draw();
    EXPECT_EQ(UIText::RenderCount(), after);
}

TEST_F(LongTextTest, ATextMovedFarShowsTheLinesThatBelongThere)
{
    // 400 lines of about 52 pixels: far more than the few screens that are rasterized whole.
    Send("t", Map({ { "type", "Text" }, { "text", Lines(400) } }));
    for (int i = 0; i < 3; ++i)
        Draw();
    std::vector<uint8_t> a = Draw();
    long rendered = UIText::RenderCount();

    // Moved up by 1.5 screens and a bit: what the screen shows is the text further down,
    // exactly as it would have been drawn had the whole text been one picture.
    const int shift = 3000;
    Send("t.y", Value(float(shift)));
    std::vector<uint8_t> b = Draw();
    EXPECT_GT(UIText::RenderCount(), rendered) << "what is seen left the rasterized part";
    int w = int(kScreen.x), h = int(kScreen.y);
    auto row = [&](const std::vector<uint8_t>& image, int y) { return &image[size_t(y) * w * 4]; };
    // Row y of the second picture shows what lay at row y + shift; with both on the screen
    // only when the text is taller than the shift, so compare the second picture with a third
    // drawn halfway.
    Send("t.y", Value(float(shift / 2)));
    std::vector<uint8_t> c = Draw();
    int compared = 0, inked = 0;
    for (int y = 0; y + shift / 2 < h; ++y) {
        // c's row y + shift/2 and b's row y hold the same line of the text.
        const uint8_t* rb = row(b, y);
        const uint8_t* rc = row(c, y + shift / 2);
        ASSERT_EQ(std::vector<uint8_t>(rb, rb + w * 4), std::vector<uint8_t>(rc, rc + w * 4)) << "row " << y;
        ++compared;
        for (int x = 0; x < w; ++x)
            inked += rb[x * 4] > 128;
    }
    EXPECT_GT(compared, 400);
    EXPECT_GT(inked, 5000) << "the compared rows hold text";
    // The same holds between the first and the third picture.
    for (int y = 0; y + shift / 2 < h; ++y) {
        const uint8_t* rc = row(c, y);
        const uint8_t* ra = row(a, y + shift / 2);
        ASSERT_EQ(std::vector<uint8_t>(rc, rc + w * 4), std::vector<uint8_t>(ra, ra + w * 4)) << "row " << y;
    }
}

// A long text in a list, changed at its start and at its end and seen at its start and at its
// end: each time the list shows exactly what a text made anew with the same words shows, though
// only the lines around the change were laid out again and only what is seen was rasterized.
TEST_F(LongTextTest, AChangedLongTextShowsTheRightLinesAtItsStartAndItsEnd)
{
    std::string text;
    for (int i = 0; text.size() < 24000; ++i)
        text += (i % 40 == 39 ? "\n" : " ") + std::to_string(i * 7919 % 1000) + (i % 3 ? " iiii" : " MMMM WWW");
    const Vec2 start { 0, 1 }, end { 0, 0 };
    Send("l", Map({ { "type", "List" }, { "height", 1700.0f } }));
    Send("l.t", Map({ { "type", "Text" }, { "text", text } }));
    std::vector<uint8_t> before = Scrolled(end);
    UIText* t = FindNode<UIText>("l.t");
    ASSERT_NE(t, nullptr);
    ASSERT_GT(t->Object().GetRect().computed.height, 4 * kScreen.y) << "far taller than what is rasterized whole";

    // The end changes: its last line reads differently.
    std::string changed = text + " and the last words";
    Send("l.t.text", Value(changed));
    std::vector<uint8_t> atEnd = Scrolled(end);
    EXPECT_NE(atEnd, before) << "the change is seen";
    EXPECT_EQ(atEnd, Fresh(changed, end));

    // The start changes: every line after moves, the text grows by a line or two.
    changed = "A few words before it all " + changed;
    Send("l.t.text", Value(changed));
    std::vector<uint8_t> atStart = Scrolled(start);
    std::vector<uint8_t> atEndAgain = Scrolled(end);
    EXPECT_EQ(atStart, Fresh(changed, start));
    EXPECT_EQ(atEndAgain, Fresh(changed, end));
    EXPECT_NE(atStart, atEndAgain);

    // A change in the middle of a paragraph near the end, and the end seen again.
    changed.replace(changed.size() - 2000, 3, "WWW");
    Send("l.t.text", Value(changed));
    std::vector<uint8_t> seen = Scrolled(end);
    EXPECT_EQ(seen, Fresh(changed, end));
}

// The backend's windows, against the whole picture: a window of a long unwrapped line (whose
// one run is cut to what reaches the window) and of a block of many lines holds exactly the
// pixels of the whole picture there.
TEST_F(LongTextTest, AWindowOfATextHoldsThePixelsOfTheWholePicture)
{
    TextRasterizer& r = *TextRasterizer::Current();
    struct Case {
        std::string text;
        float wrap;
        Vec2 position, size;
    };
    std::string line;
    while (line.size() < 300)
        line += "Wavy text, kerned AV To ";
    for (const Case& c : { Case { line, 0, { 2500, 0 }, { 700, 30 } }, Case { line, 0, { 0, 0 }, { 300, 60 } },
             Case { line, 0, { 3000, 0 }, { 100000, 60 } }, Case { Lines(60), 500, { 40, 700 }, { 300, 400 } } }) {
        SCOPED_TRACE(c.position.x);
        TextRequest whole { c.text, "sans-serif", 30, c.wrap };
        TextBitmap all = r.Render(whole);
        ASSERT_GT(all.width, 0);
        ASSERT_LT(all.width, 8192) << "the whole picture is not cut";
        TextRequest windowed = whole;
        windowed.windowPosition = c.position;
        windowed.windowSize = c.size;
        TextBitmap part = r.Render(windowed);
        ASSERT_GT(part.width, 0);
        EXPECT_LE(part.left, c.position.x);
        EXPECT_LE(part.top, c.position.y);
        EXPECT_GE(part.left + part.width, std::min<float>(c.position.x + c.size.x, all.width));
        EXPECT_GE(part.top + part.height, std::min<float>(c.position.y + c.size.y, all.height));
        EXPECT_LT(part.height, all.height / 2 + 200) << "only the lines that meet the window";
        // A cut run is shaped from its cut on, so its glyphs may land a pixel off where the
        // whole line rounds them; everything else is exact.
        const int reach = c.position.x > 0 ? 1 : 0;
        int differing = 0, inked = 0;
        auto alpha = [&](int x, int y) {
            x = std::clamp(x + part.left, 0, all.width - 1);
            return all.rgba[(size_t(y + part.top) * all.width + x) * 4 + 3];
        };
        for (int y = 0; y < part.height; ++y)
            for (int x = 0; x < part.width; ++x) {
                uint8_t a = part.rgba[(size_t(y) * part.width + x) * 4 + 3];
                bool found = false;
                for (int dx = -reach; dx <= reach && !found; ++dx)
                    found = std::abs(int(alpha(x + dx, y)) - int(a)) <= (reach ? 8 : 0);
                differing += !found;
                inked += a > 0;
            }
        EXPECT_EQ(differing, 0) << "of " << inked << " inked";
        EXPECT_GT(inked, 100);
    }
}

} // namespace
} // namespace norvash
