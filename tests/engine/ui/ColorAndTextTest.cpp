/*
 * Checks how colour texts are parsed, then what the UI puts on screen and how much work it does
 * for it. The drawing tests build a small tree under the fixture's canvas, run frames and read the
 * pixels back. Two of them also compare running counts of text renders and layout rebuilds before
 * and after a change, since repeated work would not show in the picture. Layout measures height
 * upward from the bottom while the pixel rows run down from the top, so row numbers are turned
 * over before they are compared.
 */
#include "engine/core/Color.h"
#include "engine/render/Renderer.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/UIText.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "tests/engine/ui/UiFixture.h"

#include <array>
#include <cmath>
#include <functional>

namespace norvash {
namespace {

using test::UiFixture;

TEST(HtmlColor, ParsesHexFormsAndNames)
{
    struct Case {
        const char* text;
        std::optional<Color> expected;
    };
    // Turns channels of 0 to 255 into the 0 to 1 a Color holds; alpha is 1 unless given.
    auto rgba = [](int r, int g, int b, int a = 255) {
        return Color { r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f };
    };
    // Short forms double each digit: "#F0A8" is FF, 00, AA, 88, or 255, 0, 170, 136. Names match
    // in either case but only as a whole, so "reddish" and " red" fail. Digit counts other than 3,
    // 4, 6 and 8 are refused, as is a hex form without its "#".
    const Case cases[] = {
        { "#f00", rgba(255, 0, 0) },
        { "#F0A8", rgba(255, 0, 170, 136) },
        { "#12abEF", rgba(0x12, 0xab, 0xef) },
        { "#12abef80", rgba(0x12, 0xab, 0xef, 0x80) },
        { "#000", rgba(0, 0, 0) },
        { "red", rgba(255, 0, 0) },
        { "Cyan", rgba(0, 255, 255) },
        { "darkblue", rgba(0, 0, 160) },
        { "lightblue", rgba(173, 216, 230) },
        { "grey", rgba(128, 128, 128) },
        { "gray", rgba(128, 128, 128) },
        { "magenta", rgba(255, 0, 255) },
        { "fuchsia", rgba(255, 0, 255) },
        { "orange", rgba(255, 165, 0) },
        { "teal", rgba(0, 128, 128) },
        { "aqua", rgba(0, 255, 255) },
        { "", std::nullopt },
        { "#", std::nullopt },
        { "#12", std::nullopt },
        { "#12345", std::nullopt },
        { "#1234567", std::nullopt },
        { "#123456789", std::nullopt },
        { "#ggg", std::nullopt },
        { "f00", std::nullopt },
        { "reddish", std::nullopt },
        { " red", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Color::ParseHtml(c.text), c.expected) << '"' << c.text << '"';
    // Only asks that each name is known; the values of some are checked above.
    for (const char* name :
        { "red", "cyan", "blue", "darkblue", "lightblue", "purple", "yellow", "lime", "fuchsia", "magenta", "white",
            "silver", "grey", "gray", "black", "orange", "brown", "maroon", "green", "olive", "navy", "teal", "aqua" })
        EXPECT_TRUE(Color::ParseHtml(name).has_value()) << name;
}

using TextRenderTest = test::DrawnUiFixture;

TEST_F(TextRenderTest, TextLandsInItsRectangleInItsColourAndIsRenderedOnce)
{
    // Layout units become two pixels each: the left edge at 10 lands on 20 and the right edge at
    // 190 on 380.
    canvas->scaleFactor = 2;
    SceneObject& label = Box(*root, "Label", { 10, 40, 180, 30 }); // Pixels (20, 80) to (380, 140), y upward.
    auto& text = label.AddComponent<UIText>();
    text.text = "Nørvash ไทย"; // Thai comes from a fallback font.
    text.fontSize = 20;
    text.color = Color { 1, 0, 0, 1 };
    text.alignment = TextAnchor::MiddleCenter;
    FrameLoop::RunFrame();
    std::vector<uint8_t> pixels = platform->ReadPixels();
    int w = static_cast<int>(kScreen.x), h = static_cast<int>(kScreen.y);
    int inside = 0, outside = 0, wrongColour = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
            // Skips the background and the faintest edges of the smoothed letters.
            if (p[0] < 64)
                continue;
            // The top row, y = 0, is h - 1 pixels up.
            int up = h - 1 - y;
            bool in = x >= 20 && x < 380 && up >= 80 && up < 140;
            (in ? inside : outside)++;
            // Looks at strongly red pixels only: green or blue in one of them means the text was
            // not drawn in pure red.
            if (p[0] > 200 && (p[1] > 40 || p[2] > 40))
                ++wrongColour;
        }
    // Without this, a blank picture would pass the two checks that follow.
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(wrongColour, 0);
    // The count runs on across frames, so the checks compare it with this starting value.
    long renders = UIText::RenderCount();
    FrameLoop::RunFrame();
    text.color = Color { 0, 1, 0, 1 }; // A tint: no new rasterization.
    FrameLoop::RunFrame();
    EXPECT_EQ(UIText::RenderCount(), renders);
    text.text = "Changed";
    FrameLoop::RunFrame();
    EXPECT_EQ(UIText::RenderCount(), renders + 1);
}

TEST_F(TextRenderTest, LayoutRunsBeforeDrawingOnlyWhenItsInputsChange)
{
    SceneObject& column = Box(*root, "Column", { 0, 0, 200, 300 });
    column.AddComponent<VerticalLayoutGroup>().childForceExpandHeight = false;
    auto& text = column.AddChild("Label").AddComponent<UIText>();
    text.text = "One";
    FrameLoop::RunFrame();
    // The first frame has settled the layout, so three more without a change must add nothing.
    long after = LayoutRebuilder::RebuildCount();
    FrameLoop::RunFrames(3);
    EXPECT_EQ(LayoutRebuilder::RebuildCount(), after);

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // Applied one after another to the same tree, so the order matters: the label must still be
    // active when its text and font size change, and it stays inactive from "inactive child" on.
    const Change changes[] = {
        { "text", [&] { text.text = "One\nTwo"; } },
        { "font size", [&] { text.fontSize = 30; } },
        { "group field", [&] { column.GetComponent<VerticalLayoutGroup>()->spacing = 4; } },
        { "rectangle", [&] { column.GetRect().sizeDelta.x = 150; } },
        { "new child", [&] { column.AddChild("More").AddComponent<UIText>().text = "More"; } },
        { "inactive child", [&] { column.Child(0)->SetActive(false); } },
        { "scale", [&] { canvas->scaleFactor = 2; } },
    };
    for (const auto& change : changes) {
        long before = LayoutRebuilder::RebuildCount();
        change.apply();
        FrameLoop::RunFrame();
        // Passes until one changes nothing: the one that takes the change and the one that
        // finds it settled.
        long passes = LayoutRebuilder::RebuildCount() - before;
        EXPECT_GE(passes, 1) << change.what;
        EXPECT_LE(passes, Canvas::kMaxLayoutPasses) << change.what;
        FrameLoop::RunFrame();
        EXPECT_EQ(LayoutRebuilder::RebuildCount(), before + passes) << change.what << ", the frame after";
    }
}

TEST_F(TextRenderTest, ImagesFillFromTheirOriginAndLaterSiblingsLieOnTop)
{
    // Reads the colour at a point counted from the lower left corner, from a fresh copy of the
    // screen at each call.
    auto pixel = [&](int x, int up) {
        std::vector<uint8_t> px = platform->ReadPixels();
        const uint8_t* p = &px[(static_cast<size_t>(kScreen.y - 1 - up) * kScreen.x + x) * 4];
        return std::array<int, 3> { p[0], p[1], p[2] };
    };
    auto& bar = Box(*root, "Bar", { 0, 0, 100, 20 }).AddComponent<UIImage>();
    bar.color = { 1, 0, 0, 1 };
    bar.type = UIImage::Type::Filled;
    bar.SetFillAmount(1.5f); // Limited to full.
    EXPECT_FLOAT_EQ(bar.fillAmount, 1);
    // Half of a bar 100 wide, filled from the left: x from 0 to 50 is red, so 10 is inside and 60
    // is not.
    bar.fillAmount = 0.5f;
    auto& cover = Box(*root, "Cover", { 80, 0, 40, 10 }).AddComponent<UIImage>();
    cover.color = { 0, 0, 1, 1 };
    FrameLoop::RunFrame();
    EXPECT_EQ(pixel(10, 15), (std::array<int, 3> { 255, 0, 0 }));
    EXPECT_EQ(pixel(60, 15), (std::array<int, 3> { 0, 0, 0 }));
    EXPECT_EQ(pixel(90, 5), (std::array<int, 3> { 0, 0, 255 }));

    // The filled half is now 50 to 100, and the two sample points swap colours.
    bar.fillOrigin = UIImage::FillOrigin::Right;
    cover.enabled = false;
    FrameLoop::RunFrame();
    EXPECT_EQ(pixel(10, 15), (std::array<int, 3> { 0, 0, 0 }));
    EXPECT_EQ(pixel(60, 15), (std::array<int, 3> { 255, 0, 0 }));

    // A sprite kept in proportion: a 2 x 1 texture in a square is drawn as a centred band.
    auto& picture = Box(*root, "Picture", { 200, 100, 100, 100 }).AddComponent<UIImage>();
    // Two pixels of four channels make eight bytes, all 255: opaque white.
    picture.sprite = Sprite::Whole(Texture::FromPixels(2, 1, std::vector<uint8_t>(8, 255)));
    // Twice as wide as high, the picture fits the square of 100 as 100 x 50, centred from 125 to
    // 175 upward. Height 150 is inside the band; 110 and 190 are outside.
    picture.preserveAspect = true;
    FrameLoop::RunFrame();
    EXPECT_EQ(pixel(250, 150), (std::array<int, 3> { 255, 255, 255 }));
    EXPECT_EQ(pixel(250, 110), (std::array<int, 3> { 0, 0, 0 }));
    EXPECT_EQ(pixel(250, 190), (std::array<int, 3> { 0, 0, 0 }));
}

} // namespace
} // namespace norvash
