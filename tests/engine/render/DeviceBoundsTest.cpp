#include "tests/engine/render/RenderFixture.h"

#include <limits>

namespace norvash {
namespace {

using test::RenderFixture;
using Rgba = RenderFixture::Rgba;

constexpr Rgba kRed { 255, 0, 0, 255 }, kGreen { 0, 255, 0, 255 }, kBlue { 0, 0, 255, 255 },
    kWhite { 255, 255, 255, 255 };

class DeviceBoundsTest : public RenderFixture {
protected:
    Rgba At(const std::vector<uint8_t>& px, int x, int y)
    {
        const uint8_t* p = px.data() + (size_t(y) * kWidth + x) * 4;
        return { p[0], p[1], p[2], p[3] };
    }
    static constexpr size_t kScreenBytes = size_t(kWidth) * kHeight * 4;
};

// Rectangles a server can bring about through positions and sizes of GUI nodes and world
// objects at any canvas scale: nothing of them may reach SDL or an int unclipped.
TEST_F(DeviceBoundsTest, HostileRectanglesAreClippedToTheTarget)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        RectF rect;
        bool coversScreen;
    } cases[] = {
        { { 2147483648.0f, 0, 10, 10 }, false },
        { { 0, 2147483648.0f, 10, 10 }, false },
        { { -2147483648.0f, 0, 10, 10 }, false },
        { { 0, 0, 10, 1e30f }, false },
        { { 0, 0, 1e30f, 1e30f }, false },
        { { -1e30f, -1e30f, 2e30f, 2e30f }, true },
        { { -3e38f, -3e38f, 3.4e38f, 3.4e38f }, true },
        { { 0, 0, 2147483648.0f, 2147483648.0f }, false },
        { { nan, 0, 10, 10 }, false },
        { { 0, 0, inf, 10 }, false },
        { { -inf, -inf, inf, inf }, false },
    };
    SdlRenderDevice& d = platform->Device();
    d.SetCopyBudget(kScreenBytes + 16 * 16 * 4);
    auto texture = Quadrants(16);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x << " " << c.rect.y << " " << c.rect.width << " " << c.rect.height);
        d.Clear(Color::Black());
        d.SetClip(c.rect);
        d.FillRect(c.rect, Color::White());
        for (bool flip : { false, true })
            for (FilterMode filter : { FilterMode::Point, FilterMode::Bilinear }) {
                d.DrawTexture(*texture, { 0, 0, 16, 16 }, c.rect, Color::White(), flip, filter);
                d.DrawTexture(*texture, c.rect, { 0, 0, 16, 16 }, Color::White(), flip, filter);
            }
        d.SetClip(std::nullopt);
        d.FillRect(c.rect, Color::White());
        d.DrawTexture(*texture, { 0, 0, 16, 16 }, c.rect, Color::White(), true, FilterMode::Bilinear);
        EXPECT_LE(d.ScaledCopyBytes(), 4 * kScreenBytes + 4 * 16 * 16 * 4) << "at most the screen for each copy";
        d.EndFrame();
        EXPECT_LE(d.CopyBytes(), kScreenBytes + 16 * 16 * 4);
        if (c.coversScreen) {
            d.Clear(Color::Black());
            d.FillRect(c.rect, Color::White());
            auto px = d.ReadPixels();
            EXPECT_EQ(At(px, 0, 0), kWhite);
            EXPECT_EQ(At(px, kWidth - 1, kHeight - 1), kWhite);
        }
    }
}

TEST_F(DeviceBoundsTest, AHugeScaleCopiesOnlyWhatIsVisible)
{
    // A 16-texel picture scaled to 20,000 pixels, its centre at the screen's centre: each
    // quadrant fills a quarter of the screen, and the scaled copy is the screen's size.
    SdlRenderDevice& d = platform->Device();
    auto texture = Quadrants(16);
    const RectF huge { 80 - 10000.0f, 160 - 10000.0f, 20000, 20000 };
    d.Clear(Color::Black());
    d.DrawTexture(*texture, { 0, 0, 16, 16 }, huge, Color::White(), false, FilterMode::Point);
    auto px = d.ReadPixels();
    EXPECT_EQ(At(px, 79, 159), kRed);
    EXPECT_EQ(At(px, 80, 159), kGreen);
    EXPECT_EQ(At(px, 79, 160), kBlue);
    EXPECT_EQ(At(px, 80, 160), kWhite);
    EXPECT_EQ(At(px, 0, 0), kRed);
    EXPECT_EQ(d.ScaledCopyBytes(), kScreenBytes);
    d.DrawTexture(*texture, { 0, 0, 16, 16 }, huge, Color::White(), true, FilterMode::Point);
    px = d.ReadPixels();
    EXPECT_EQ(At(px, 79, 159), kGreen) << "mirrored";
    EXPECT_EQ(At(px, 80, 160), kBlue);
    // Bilinear filtering blends over a texel, 1,250 pixels here, so the whole screen is a blend
    // of the four quadrants around the centre.
    d.DrawTexture(*texture, { 0, 0, 16, 16 }, huge, Color::White(), false, FilterMode::Bilinear);
    px = d.ReadPixels();
    EXPECT_GT(At(px, 0, 0)[0], At(px, 159, 0)[0]);
    EXPECT_GT(At(px, 159, 0)[1], At(px, 0, 0)[1]);
    EXPECT_EQ(d.ScaledCopyBytes(), 3 * kScreenBytes);
    d.EndFrame();

    // Under a clip only the clipped part is copied.
    d.Clear(Color::Black());
    d.SetCopyBudget(0);
    d.EndFrame();
    d.SetClip(RectF { 70, 150, 20, 20 });
    d.DrawTexture(*texture, { 0, 0, 16, 16 }, huge, Color::White(), true, FilterMode::Point);
    d.SetClip(std::nullopt);
    EXPECT_LE(d.ScaledCopyBytes(), size_t(20 * 20 * 4));
    px = d.ReadPixels();
    EXPECT_EQ(At(px, 75, 155), kGreen);
    EXPECT_EQ(At(px, 85, 165), kBlue);
    EXPECT_EQ(At(px, 60, 160)[0], 0) << "outside the clip";
}

TEST_F(DeviceBoundsTest, EveryCopyOfTheDeviceSharesOneBudget)
{
    // Pictures drawn once each, a frame apart: copies of the device (whole textures and
    // scaled ones) beyond the budget go, least recently drawn first.
    SdlRenderDevice& d = platform->Device();
    const size_t budget = 64 * 64 * 4 * 4;
    d.SetCopyBudget(budget);
    std::vector<std::shared_ptr<Texture>> textures;
    for (int i = 0; i < 20; ++i)
        textures.push_back(Solid(64, 64, { 10 + i * 10, 0, 0, 255 }));
    for (int i = 0; i < 20; ++i) {
        d.Clear(Color::Black());
        d.DrawTexture(*textures[i], { 0, 0, 64, 64 }, { 0, 0, 64, 64 }, Color::White(), false, FilterMode::Point);
        d.DrawTexture(*textures[i], { 0, 0, 64, 64 }, { 0, 0, 32, 32 }, Color::White(), false, FilterMode::Point);
        d.EndFrame();
        EXPECT_LE(d.CopyBytes(), budget);
    }
    // The latest stays; a dropped one is made again when it is drawn again.
    d.Clear(Color::Black());
    d.DrawTexture(*textures[0], { 0, 0, 64, 64 }, { 0, 0, 64, 64 }, Color::White(), false, FilterMode::Point);
    auto px = d.ReadPixels();
    EXPECT_EQ(At(px, 10, 10), (Rgba { 10, 0, 0, 255 }));
    d.DrawTexture(*textures[19], { 0, 0, 64, 64 }, { 0, 0, 64, 64 }, Color::White(), false, FilterMode::Point);
    px = d.ReadPixels();
    EXPECT_EQ(At(px, 10, 10), (Rgba { 200, 0, 0, 255 }));
    d.EndFrame();
    EXPECT_LE(d.CopyBytes(), budget);
}

} // namespace
} // namespace norvash
