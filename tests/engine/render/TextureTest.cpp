#include "engine/render/Texture.h"
#include "engine/render/Sprite.h"
#include "tests/engine/render/HalvesJpeg.h"
#include "tests/engine/render/RenderFixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace norvash {
namespace {

TEST(TextureTest, FromPixelsReadsTexelsFromTheBottomRowAndClamps)
{
    // Rows from the top down: red green / blue white.
    auto t = Texture::FromPixels(2, 2, { 255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 0 });
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetPixel(0, 0), (Color { 0, 0, 1, 1 }));
    EXPECT_EQ(t->GetPixel(1, 0), (Color { 1, 1, 1, 0 }));
    EXPECT_EQ(t->GetPixel(0, 1), (Color { 1, 0, 0, 1 }));
    EXPECT_NEAR(t->GetPixel(1, 1).a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(t->GetPixel(-5, 9), t->GetPixel(0, 1));
    EXPECT_EQ(t->GetPixel(7, -3), t->GetPixel(1, 0));
}

TEST(TextureTest, BadPixelsOrBytesGiveNoTexture)
{
    EXPECT_FALSE(Texture::FromPixels(2, 2, std::vector<uint8_t>(15)));
    EXPECT_FALSE(Texture::FromPixels(0, 2, {}));
    EXPECT_FALSE(Texture::FromPixels(-1, -1, std::vector<uint8_t>(4)));
    EXPECT_FALSE(Texture::Decode({}));
    const uint8_t junk[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    EXPECT_FALSE(Texture::Decode(junk));
    // A PNG signature with nothing after it.
    const uint8_t truncated[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13 };
    EXPECT_FALSE(Texture::Decode(truncated));
}

TEST(TextureTest, JpegDecodes)
{
    auto t = Texture::Decode(kHalvesJpeg);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Width(), 16);
    EXPECT_EQ(t->Height(), 8);
    Color left = t->GetPixel(2, 3), right = t->GetPixel(13, 3);
    EXPECT_GT(left.r, 0.9f);
    EXPECT_LT(left.b, 0.1f);
    EXPECT_GT(right.b, 0.9f);
    EXPECT_LT(right.r, 0.1f);
    EXPECT_EQ(left.a, 1);
    // Cut short, it does not decode.
    EXPECT_FALSE(Texture::Decode(std::span(kHalvesJpeg, 100)));
}

TEST(TextureTest, FilterIsBilinearUntilSet)
{
    auto t = Texture::FromPixels(1, 1, { 1, 2, 3, 4 });
    EXPECT_EQ(t->Filter(), FilterMode::Bilinear);
    t->SetFilter(FilterMode::Point);
    EXPECT_EQ(t->Filter(), FilterMode::Point);
}

TEST(TextureTest, SpriteBoundsFollowPivotAndPixelsPerUnit)
{
    auto t = Texture::FromPixels(40, 20, std::vector<uint8_t>(40 * 20 * 4));
    Sprite s = Sprite::Whole(t, 10);
    EXPECT_EQ(s.rect, (RectF { 0, 0, 40, 20 }));
    EXPECT_EQ(s.WorldBounds(), (RectF { -2, -1, 4, 2 }));
    s.pivot = { 0, 1 };
    EXPECT_EQ(s.WorldBounds(), (RectF { 0, -2, 4, 2 }));
    EXPECT_FALSE(Sprite::Whole(nullptr));
}

// Decoding needs no window: a PNG written by the headless platform decodes back, here and on
// other threads at once.
class DecodeTest : public test::RenderFixture { };

TEST_F(DecodeTest, PngBytesDecodeOffTheFrameThread)
{
    AddSprite(Sprite::Whole(Quadrants(), 16), { 0, 0, 0 });
    Frame();
    auto path = std::filesystem::temp_directory_path() / ("norvash-decode-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(platform->SaveScreenshot(path.string(), error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);

    std::vector<std::shared_ptr<Texture>> decoded(4);
    std::vector<std::thread> threads;
    for (auto& slot : decoded)
        threads.emplace_back([&bytes, &slot] { slot = Texture::Decode(bytes); });
    for (auto& t : threads)
        t.join();
    for (const auto& t : decoded) {
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Pixels(), decoded[0]->Pixels());
    }
    EXPECT_EQ(decoded[0]->GetPixel(72, kHeight - 1 - 167), (Color { 0, 0, 1, 1 }));
}

} // namespace
} // namespace norvash
