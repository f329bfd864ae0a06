/*
 * Draws sprites, layers and raw device rectangles, then compares single pixels of the result with
 * positions worked out by hand. Most tests add a sprite, run a frame and read pixels at the edges
 * of the area it should cover, just inside and just outside. The screen is 160 x 320 with its
 * centre at (80, 160), pixel rows count downwards, and a unit on the plane z = 0 is 16 pixels. The
 * quadrant picture is red and green on top, blue and white below, so a swapped axis or a shift by
 * one pixel shows up as a wrong colour.
 */
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "tests/engine/render/RenderFixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace norvash {
namespace {

using test::RenderFixture;
using Rgba = RenderFixture::Rgba;

constexpr Rgba kRed { 255, 0, 0, 255 }, kGreen { 0, 255, 0, 255 }, kBlue { 0, 0, 255, 255 },
    kWhite { 255, 255, 255, 255 }, kBlack { 0, 0, 0, 255 };

class DrawTest : public RenderFixture { };

TEST_F(DrawTest, TexelsLandWhereTheCameraProjectsThem)
{
    // World (1, -2) is 16 px right of and 32 px below the centre (80, 160): the sprite covers
    // x 88..103 and y 184..199.
    AddSprite(Sprite::Whole(Quadrants(), 16), { 1, -2, 0 });
    Frame();
    EXPECT_EQ(PixelAt(88, 184), kRed);
    EXPECT_EQ(PixelAt(103, 184), kGreen);
    EXPECT_EQ(PixelAt(88, 199), kBlue);
    EXPECT_EQ(PixelAt(103, 199), kWhite);
    EXPECT_EQ(PixelAt(87, 190), kBlack);
    EXPECT_EQ(PixelAt(104, 190), kBlack);
    EXPECT_EQ(PixelAt(95, 183), kBlack);
    EXPECT_EQ(PixelAt(95, 200), kBlack);
}

TEST_F(DrawTest, PerspectiveFollowsDepthAndCameraMoves)
{
    // Ten units behind the plane z = 0 the sprite is twice as far away: half as big.
    AddSprite(Sprite::Whole(Quadrants(), 16), { 0, 0, 10 });
    // The eye is now 20 units from the sprite, so a unit is 8 pixels instead of 16. The sprite's
    // centre lands at x = 96 and it covers x 92..99 and y 156..163.
    camera->Object().transform.localPosition = { -2, 0, -10 };
    Frame();
    // The centre lands 2 * 8 = 16 px right of the screen centre; the sprite is 8 px wide.
    EXPECT_EQ(PixelAt(92, 158), kRed);
    EXPECT_EQ(PixelAt(99, 158), kGreen);
    EXPECT_EQ(PixelAt(92, 163), kBlue);
    EXPECT_EQ(PixelAt(91, 160), kBlack);
    EXPECT_EQ(PixelAt(100, 160), kBlack);
}

TEST_F(DrawTest, MirroringSwapsLeftAndRight)
{
    AddSprite(Sprite::Whole(Quadrants(), 16), { 0, 0, 0 }).flipX = true;
    Frame();
    // The sprite covers x 72..87 and y 152..167 with or without mirroring; the columns trade
    // places while the rows stay.
    EXPECT_EQ(PixelAt(72, 152), kGreen);
    EXPECT_EQ(PixelAt(87, 152), kRed);
    EXPECT_EQ(PixelAt(72, 167), kWhite);
    EXPECT_EQ(PixelAt(87, 167), kBlue);
}

TEST_F(DrawTest, MirroringIsAboutThePivot)
{
    Sprite s = Sprite::Whole(Solid(16, 16, kWhite), 16);
    // With the pivot on the left edge the sprite covers x 80..95. Mirroring turns it over that
    // edge to x 64..79, where mirroring about its own middle would leave it in place.
    s.pivot = { 0, 0.5f };
    auto& r = AddSprite(s, { 0, 0, 0 });
    Frame();
    EXPECT_EQ(PixelAt(85, 160), kWhite);
    EXPECT_EQ(PixelAt(75, 160), kBlack);
    r.flipX = true;
    Frame();
    EXPECT_EQ(PixelAt(85, 160), kBlack);
    EXPECT_EQ(PixelAt(75, 160), kWhite);
}

TEST_F(DrawTest, TintAlphaAndFadingMaterialsBlend)
{
    struct Case {
        Color color;
        const Material* material;
        Rgba expected;
    };
    // The background is black, so a white sprite's result is its tint times its alpha: 0.5 gives
    // 255 * 0.5, about 128. The fading materials bring a factor of 0.4 of their own, hence 102.
    const Case cases[] = {
        { { 1, 1, 1, 1 }, Material::Default(), kWhite },
        { { 0.5f, 1, 0, 1 }, Material::Default(), { 128, 255, 0, 255 } },
        { { 1, 1, 1, 0.5f }, Material::Default(), { 128, 128, 128, 255 } },
        { { 1, 1, 1, 1 }, Material::FadeBilinear(), { 102, 102, 102, 255 } },
        { { 1, 1, 1, 1 }, Material::FadePoint(), { 102, 102, 102, 255 } },
        { { 1, 1, 1, 0 }, Material::Default(), kBlack },
    };
    auto& r = AddSprite(Sprite::Whole(Solid(16, 16, kWhite), 16), { 0, 0, 0 });
    for (const Case& c : cases) {
        r.color = c.color;
        r.material = c.material;
        Frame();
        Rgba got = PixelAt(80, 160);
        // The fourth channel is left out, and a difference of 2 allows for rounding in the blend.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], c.expected[i], 2) << c.material->Name() << " alpha " << c.color.a << " channel " << i;
    }
}

TEST_F(DrawTest, SortingOrderThenCreationOrderDecideWhatIsOnTop)
{
    // Red covers x 72..87 and green x 80..95, so x = 86 lies in the overlap and x = 93 in green
    // alone. Blue, a quarter unit to the right, covers x 76..91 and takes part in the overlap at
    // 86.
    auto red = Solid(16, 16, kRed), green = Solid(16, 16, kGreen), blue = Solid(16, 16, kBlue);
    AddSprite(Sprite::Whole(red, 16), { 0, 0, 0 }, 5);
    AddSprite(Sprite::Whole(green, 16), { 0.5f, 0, 0 }, 1);
    Frame();
    EXPECT_EQ(PixelAt(86, 160), kRed) << "the higher order is drawn last although it was made first";
    EXPECT_EQ(PixelAt(93, 160), kGreen);

    AddSprite(Sprite::Whole(blue, 16), { 0.25f, 0, 0 }, 5);
    Frame();
    EXPECT_EQ(PixelAt(86, 160), kBlue) << "equal orders: the later renderer is on top";
}

TEST_F(DrawTest, DisabledInactiveOrSpritelessRenderersDrawNothing)
{
    auto& r = AddSprite(Sprite::Whole(Solid(16, 16, kWhite), 16), { 0, 0, 0 });
    r.enabled = false;
    Frame();
    EXPECT_EQ(PixelAt(80, 160), kBlack);
    // Each cause is undone before the next is set, so a black pixel can be put down to one cause
    // at a time.
    r.enabled = true;
    r.Object().SetActive(false);
    Frame();
    EXPECT_EQ(PixelAt(80, 160), kBlack);
    r.Object().SetActive(true);
    r.sprite = {};
    Frame();
    EXPECT_EQ(PixelAt(80, 160), kBlack);
}

TEST_F(DrawTest, TiledRepeatsTheSpriteAndCutsTheLastTile)
{
    Sprite s = Sprite::Whole(Quadrants(), 16);
    s.pivot = { 0, 0 };
    auto& r = AddSprite(s, { 0, 0, 0 });
    r.drawMode = SpriteDrawMode::Tiled;
    // At 16 pixels per unit the area is 40 x 24 pixels from its bottom left corner: x 80..119 and
    // y 136..159, which is two and a half columns and one and a half rows.
    r.size = { 2.5f, 1.5f };
    Frame();
    // Rows from the bottom: a whole tile (y 152..159 blue/white at its bottom), then half a
    // tile cut at the top, which shows the bottom half of the sprite.
    for (int tileX : { 80, 96 }) {
        EXPECT_EQ(PixelAt(tileX, 159), kBlue);
        EXPECT_EQ(PixelAt(tileX + 8, 159), kWhite);
        EXPECT_EQ(PixelAt(tileX, 144), kRed);
        EXPECT_EQ(PixelAt(tileX + 15, 144), kGreen);
        EXPECT_EQ(PixelAt(tileX, 136), kBlue) << "the top row is the bottom half of the sprite";
    }
    EXPECT_EQ(PixelAt(112, 159), kBlue) << "the third column is the left half";
    EXPECT_EQ(PixelAt(119, 159), kBlue);
    EXPECT_EQ(PixelAt(120, 159), kBlack);
    EXPECT_EQ(PixelAt(80, 135), kBlack);
    EXPECT_EQ(PixelAt(80, 160), kBlack);
}

TEST_F(DrawTest, AHugeTiledAreaDrawsTheTilesOnTheScreen)
{
    // 100 x 100 tiles of one unit around the centre: far more than could be drawn one by one,
    // but only the few on the screen are.
    Sprite s = Sprite::Whole(Quadrants(), 16);
    auto& r = AddSprite(s, { 0, 0, 0 });
    r.drawMode = SpriteDrawMode::Tiled;
    // The screen shows 10 x 20 units, so of these 10,000 tiles only some 200 can be seen.
    r.size = { 100, 100 };
    for (bool flip : { false, true }) {
        r.flipX = flip;
        Frame();
        // The tiled area starts at its pivot's corner, at -50 units: whole tiles meet the screen
        // on every side, as the small case above shows for one tile.
        const auto centre = PixelAt(80, 160);
        EXPECT_NE(centre, kBlack) << flip;
        EXPECT_NE(PixelAt(1, 1), kBlack) << flip;
        EXPECT_NE(PixelAt(158, 318), kBlack) << flip;
        EXPECT_EQ(PixelAt(80, 152), PixelAt(80 + 16, 152)) << "tiles repeat every unit " << flip;
    }
}

TEST_F(DrawTest, PointAndBilinearFilteringWhenDrawnLarger)
{
    // Two texels, black and white, drawn 16 times larger.
    auto texture = Texture::FromPixels(2, 1, { 0, 0, 0, 255, 255, 255, 255, 255 });
    // At one texel per unit each texel becomes 16 pixels wide, which makes the blend between the
    // two wide enough to sample.
    Sprite s = Sprite::Whole(texture, 1);
    auto& r = AddSprite(s, { 0, 0, 0 });
    texture->SetFilter(FilterMode::Point);
    Frame();
    // The sprite covers x 64..95; the edge between the texels is at x 80.
    EXPECT_EQ(PixelAt(79, 160)[0], 0);
    EXPECT_EQ(PixelAt(80, 160)[0], 255);
    texture->SetFilter(FilterMode::Bilinear);
    Frame();
    // Pixel 78 has its middle at 78.5, which is 14.5 / 16 - 0.5 = 0.41 of the way from the black
    // texel's middle to the white one's, about 104. Pixel 81 lies at 0.59, about 151.
    int left = PixelAt(78, 160)[0], right = PixelAt(81, 160)[0];
    EXPECT_GT(left, 60);
    EXPECT_LT(left, 128);
    EXPECT_GT(right, 128);
    EXPECT_LT(right, 200);
    EXPECT_EQ(PixelAt(64, 160)[0], 0) << "clamped at the edges, not wrapped";
    EXPECT_EQ(PixelAt(95, 160)[0], 255);
    // A material's filter overrides the texture's.
    r.material = Material::FadePoint();
    Frame();
    // Point filtering gives full white here, times the material's 0.4 is 102; the texture's own
    // bilinear setting would give about 60.
    EXPECT_NEAR(PixelAt(81, 160)[0], 102, 2);
    EXPECT_EQ(PixelAt(79, 160)[0], 0);
}

TEST_F(DrawTest, ScaledCopiesAreReusedAndDroppedWhenNoLongerDrawn)
{
    // 16 texels at 8 per unit are two units, so the sprite is drawn at 32 x 32 pixels, over x
    // 64..95 and y 144..175.
    auto& r = AddSprite(Sprite::Whole(Quadrants(), 8), { 0, 0, 0 });
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(platform->Device().ScaledCopyCount(), 1u) << "one copy at 32 x 32, made once";
    EXPECT_EQ(PixelAt(64, 144), kRed);
    EXPECT_EQ(PixelAt(95, 175), kWhite);

    // A zoom that changes every frame makes a copy per drawn size, but unused ones go.
    for (int i = 0; i < 600; ++i) {
        // The drawn width runs from 32 to 331 pixels and then through the same range again, so a
        // size comes back after 300 frames. Copies kept for that long would add up to 300.
        r.Object().transform.localScale = { (32 + i % 300) / 32.0f, 1, 1 };
        Frame();
    }
    EXPECT_LT(platform->Device().ScaledCopyCount(), 160u) << "300 sizes were drawn, 150 frames each";
    platform->Device().SetCopyBudget(0);
    Frame();
    EXPECT_EQ(platform->Device().ScaledCopyBytes(), 0u) << "over the budget, every copy not drawn goes";
}

// A layer that fills a fixed square around the screen's centre with one colour, so the centre
// pixel tells which layer was drawn last.
class Overlay : public DrawLayer {
public:
    explicit Overlay(int order, Color c)
        : order(order)
        , color(c)
    { }
    int DrawOrder() const override { return order; }
    void Draw(RenderDevice& device) override { device.FillRect({ 70, 150, 20, 20 }, color); }
    int order;
    Color color;
};

TEST_F(DrawTest, LayersAreDrawnAfterTheWorldInTheirOrder)
{
    AddSprite(Sprite::Whole(Solid(16, 16, kWhite), 16), { 0, 0, 0 }, 1000);
    // Green is added first but has the higher order, so finding it on top shows that the order
    // counts and not the sequence of adding. The sprite's sorting order of 1000 does not lift it
    // above a layer.
    Overlay green(2, Color { 0, 1, 0, 1 }), red(1, Color { 1, 0, 0, 1 });
    Renderer::AddLayer(&green);
    Renderer::AddLayer(&red);
    Frame();
    EXPECT_EQ(PixelAt(80, 160), kGreen);
    // The renderer was given the addresses of local objects, so both have to be removed before
    // this test returns.
    Renderer::RemoveLayer(&green);
    Frame();
    EXPECT_EQ(PixelAt(80, 160), kRed);
    Renderer::RemoveLayer(&red);
    Frame();
    EXPECT_EQ(PixelAt(80, 160), kWhite);
}

TEST_F(DrawTest, ClipLimitsDeviceDraws)
{
    SdlRenderDevice& d = platform->Device();
    d.Clear(Color::Black());
    d.SetClip(RectF { 10, 10, 5, 5 });
    d.FillRect({ 0, 0, 40, 40 }, Color::White());
    // A clip of zero size is not the same as no clip: it hides all drawing, while nullopt lifts
    // the limit.
    d.SetClip(RectF { 0, 0, 0, 0 });
    d.FillRect({ 20, 20, 10, 10 }, Color::White());
    d.SetClip(std::nullopt);
    auto px = d.ReadPixels();
    // Reads the red channel alone, which is enough to tell white from black; rows count from the
    // top, four bytes to a pixel.
    auto at = [&](int x, int y) { return px[(size_t(y) * kWidth + x) * 4]; };
    EXPECT_EQ(at(12, 12), 255);
    EXPECT_EQ(at(9, 12), 0);
    // The right edge is exclusive: a clip at 10 of width 5 covers x 10..14.
    EXPECT_EQ(at(15, 12), 0);
    EXPECT_EQ(at(25, 25), 0) << "an empty clip hides everything";
}

TEST_F(DrawTest, ScreenshotWritesTheFrameAsPng)
{
    AddSprite(Sprite::Whole(Quadrants(), 16), { 0, 0, 0 });
    Frame();
    // The process id keeps test processes that run at the same time from writing to the same file.
    auto path = std::filesystem::temp_directory_path() / ("norvash-shot-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(platform->SaveScreenshot(path.string(), error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file is removed before the checks on its contents, so a failing one leaves nothing
    // behind.
    std::filesystem::remove(path);
    auto shot = Texture::Decode(bytes);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Width(), kWidth);
    EXPECT_EQ(shot->Height(), kHeight);
    // Texture rows count from the bottom and screen rows from the top, so screen row 152 is
    // flipped here. (72, 152) is the sprite's top left pixel, which is red.
    Color c = shot->GetPixel(72, kHeight - 1 - 152);
    EXPECT_EQ(c, (Color { 1, 0, 0, 1 }));

    EXPECT_FALSE(platform->SaveScreenshot("/nonexistent-folder/x.png", error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace norvash
