/*
 * Checks how Texture is built from raw pixels and from encoded bytes, which input it refuses, and
 * how Sprite derives its bounds. Decoded pictures count against a budget shared by the whole
 * process for as long as they are held, so the tests that expect a count of zero rely on every
 * earlier decoded texture having been released. Encoded input comes from PngBytes, from an
 * embedded JPEG or from a screenshot, and goes through Texture::Decode, which is also called from
 * several threads at once.
 */
#include "engine/render/Texture.h"
#include "engine/render/Sprite.h"
#include "tests/engine/render/HalvesJpeg.h"
#include "tests/engine/render/RenderFixture.h"
#include "tools/sprpack/PngImage.h"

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
    // Input rows run from the top down but GetPixel counts from the bottom, so (0, 0) is the blue
    // texel that starts the second row.
    EXPECT_EQ(t->GetPixel(0, 0), (Color { 0, 0, 1, 1 }));
    EXPECT_EQ(t->GetPixel(1, 0), (Color { 1, 1, 1, 0 }));
    EXPECT_EQ(t->GetPixel(0, 1), (Color { 1, 0, 0, 1 }));
    EXPECT_NEAR(t->GetPixel(1, 1).a, 128 / 255.0f, 1e-6);
    // Each coordinate is clamped by itself: (-5, 9) becomes (0, 1), and (7, -3) becomes (1, 0).
    EXPECT_EQ(t->GetPixel(-5, 9), t->GetPixel(0, 1));
    EXPECT_EQ(t->GetPixel(7, -3), t->GetPixel(1, 0));
}

TEST(TextureTest, BadPixelsOrBytesGiveNoTexture)
{
    // 2 x 2 texels of four bytes need 16, so 15 is one short.
    EXPECT_FALSE(Texture::FromPixels(2, 2, std::vector<uint8_t>(15)));
    // An empty vector is the right length for zero texels, so it is the zero width that must be
    // refused.
    EXPECT_FALSE(Texture::FromPixels(0, 2, {}));
    // The product -1 * -1 * 4 equals the 4 bytes given, so a check of the length alone would let
    // this through.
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
    // JPEG is lossy, so the colours are held to thresholds instead of exact values, at points
    // close to either side.
    Color left = t->GetPixel(2, 3), right = t->GetPixel(13, 3);
    EXPECT_GT(left.r, 0.9f);
    EXPECT_LT(left.b, 0.1f);
    EXPECT_GT(right.b, 0.9f);
    EXPECT_LT(right.r, 0.1f);
    // JPEG carries no alpha, and the decoded picture comes out opaque.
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
    // 40 x 20 texels at 10 per unit make 4 x 2 units, and the default pivot in the centre puts the
    // lower left corner at (-2, -1).
    EXPECT_EQ(s.WorldBounds(), (RectF { -2, -1, 4, 2 }));
    s.pivot = { 0, 1 };
    // Pivot (0, 1) is the top left corner, so the sprite extends right from x = 0 and down to y =
    // -2.
    EXPECT_EQ(s.WorldBounds(), (RectF { 0, -2, 4, 2 }));
    EXPECT_FALSE(Sprite::Whole(nullptr));
}

// Encodes a picture of the given size by writing it to a temporary file and reading that back. The
// file name holds the process id and the width but not the height, which suffices because the file
// is removed before the function returns and the calls follow one another.
std::vector<uint8_t> PngBytes(int width, int height)
{
    auto path = std::filesystem::temp_directory_path()
        / ("norvash-png-" + std::to_string(::getpid()) + "-" + std::to_string(width) + ".png");
    sprpack::PngImage(width, height).Write(path);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

TEST(TextureTest, PicturesOverSixteenMegapixelsAreRefused)
{
    // 4096 x 4096 is the most. Larger sizes are refused by the header, before any decoding:
    // a small picture whose header claims them is enough to show it.
    EXPECT_TRUE(Texture::Decode(PngBytes(4096, 4096)));
    // In a PNG the width sits at bytes 16 to 19 and the height at 20 to 23, high byte first, so
    // 4097 is written as 0, 0, 16, 1.
    auto claiming = [](uint32_t width, uint32_t height) {
        std::vector<uint8_t> png = PngBytes(4, 4);
        for (int i = 0; i < 4; ++i) {
            png[16 + i] = uint8_t(width >> (24 - 8 * i));
            png[20 + i] = uint8_t(height >> (24 - 8 * i));
        }
        return png;
    };
    // One row over the limit: 4096 pixels more than the 16777216 allowed.
    EXPECT_FALSE(Texture::Decode(claiming(4096, 4097)));
    EXPECT_FALSE(Texture::Decode(claiming(8192, 8192)));
    EXPECT_TRUE(Texture::Decode(claiming(4, 4))) << "the header as it was";
    EXPECT_EQ(Texture::DecodedBytes(), 0u) << "the pictures above are gone, and so is their share";
}

// Found by fuzzing the header check: a JPEG start with "<svg" after it was handed by SDL_image
// to its SVG reader, which leaks what it allocated (LeakSanitizer reports it in the sanitizer
// build). Bytes are decoded only as the format their header names.
TEST(TextureTest, PicturesDecodeOnlyAsTheFormatTheirHeaderNames)
{
    const uint8_t svgInJpeg[] = { 0xff, 0xd8, 0xff, 0xc9, 0x01, '<', 's', 'v', 'g', 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x00, 0xb4 };
    EXPECT_FALSE(Texture::Decode(svgInJpeg));
    // Even a well-formed SVG must give no texture.
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' "
                            "height='4' fill='red'/></svg>";
    EXPECT_FALSE(Texture::Decode({ reinterpret_cast<const uint8_t*>(svg.data()), svg.size() }));
}

TEST(TextureTest, DecodedPicturesShareOneMemoryBudget)
{
    EXPECT_EQ(Texture::DecodeBudget(), size_t(512) << 20);
    // The budget is shared by the process, so it is remembered here and restored at the end. The
    // checks in between are EXPECTs, which do not leave the test early and skip the restoring.
    const size_t budget = Texture::DecodeBudget();
    const std::vector<uint8_t> png = PngBytes(64, 64); // 16 KiB decoded
    // Each picture takes 64 * 64 * 4 = 16384 bytes; five take 81920 of the 82020 allowed, and the
    // 100 left over cannot hold a sixth.
    Texture::SetDecodeBudget(5 * 64 * 64 * 4 + 100);
    std::vector<std::shared_ptr<Texture>> held;
    for (int i = 0; i < 5; ++i)
        held.push_back(Texture::Decode(png));
    for (const auto& t : held)
        EXPECT_TRUE(t);
    EXPECT_FALSE(Texture::Decode(png)) << "a sixth would exceed the budget";
    EXPECT_TRUE(Texture::FromPixels(64, 64, std::vector<uint8_t>(64 * 64 * 4))) << "made from pixels: not counted";
    // This vector holds the only reference to the fifth texture, so popping it returns its 16384
    // bytes to the budget at once.
    held.pop_back();
    EXPECT_TRUE(Texture::Decode(png)) << "one freed, one fits again";
    held.clear();
    EXPECT_EQ(Texture::DecodedBytes(), 0u);
    Texture::SetDecodeBudget(budget);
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

    // The slots are all made before the threads start, so the references stay valid and each
    // thread writes only its own, while the shared bytes are just read.
    std::vector<std::shared_ptr<Texture>> decoded(4);
    std::vector<std::thread> threads;
    for (auto& slot : decoded)
        threads.emplace_back([&bytes, &slot] { slot = Texture::Decode(bytes); });
    // The slots may be read only after every thread has finished.
    for (auto& t : threads)
        t.join();
    for (const auto& t : decoded) {
        ASSERT_TRUE(t);
        EXPECT_EQ(t->Pixels(), decoded[0]->Pixels());
    }
    // The 16 pixel sprite centred at (80, 160) covers columns 72 to 87 and rows 152 to 167 from
    // the top. Its bottom left pixel is therefore (72, 167), in the blue quadrant, and counted
    // from the bottom that row is 320 - 1 - 167 = 152.
    EXPECT_EQ(decoded[0]->GetPixel(72, kHeight - 1 - 167), (Color { 0, 0, 1, 1 }));
}

} // namespace
} // namespace norvash
