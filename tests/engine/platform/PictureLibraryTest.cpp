#include "engine/platform/ImageDecoder.h"
#include "engine/platform/sdl/video/SdlImageLibrary.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"
#include "tests/engine/render/HalvesJpeg.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/LoadedLibraries.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string_view>

namespace norvash {
namespace {

using test::IsLoaded;

// A PNG of the given kind, written with libpng; its samples follow a fixed pattern that uses
// every value of the bit depth. Palette indices run up to paletteIndices (past the palette when
// that is larger than the palette).
struct PngKind {
    const char* name;
    int colour;
    int depth;
    bool interlaced = false;
    int paletteSize = 0;
    int paletteIndices = 0;
    std::vector<png_byte> paletteAlpha {};
    std::optional<png_color_16> transparent {};
};

void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

std::vector<uint8_t> EncodePng(const PngKind& kind, int width, int height)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const int channels = kind.colour == PNG_COLOR_TYPE_RGBA ? 4
        : kind.colour == PNG_COLOR_TYPE_RGB                 ? 3
        : kind.colour == PNG_COLOR_TYPE_GRAY_ALPHA          ? 2
                                                            : 1;
    const size_t rowBytes = (static_cast<size_t>(width) * channels * kind.depth + 7) / 8;
    std::vector<uint8_t> pixels(rowBytes * height);
    std::vector<png_bytep> rows(height);
    std::vector<png_color> palette(kind.paletteSize);
    for (int i = 0; i < kind.paletteSize; ++i)
        palette[i] = { png_byte(i * 53 + 7), png_byte(i * 29 + 100), png_byte(255 - i * 17) };
    const int samples = width * channels;
    for (int y = 0; y < height; ++y) {
        rows[y] = pixels.data() + y * rowBytes;
        for (int i = 0; i < samples; ++i) {
            const unsigned value = static_cast<unsigned>(i * 37 + y * 101 + i * y);
            if (kind.depth == 16) {
                rows[y][i * 2] = png_byte(value);
                rows[y][i * 2 + 1] = png_byte(value * 7);
            } else if (kind.depth == 8) {
                rows[y][i] = png_byte(kind.paletteIndices ? value % kind.paletteIndices : value);
            } else {
                const unsigned limit = kind.paletteIndices ? kind.paletteIndices : 1u << kind.depth;
                const int bit = i * kind.depth;
                rows[y][bit / 8] |= png_byte((value % limit) << (8 - kind.depth - bit % 8));
            }
        }
    }
    if (setjmp(png_jmpbuf(png)))
        ADD_FAILURE() << kind.name << ": not written";
    else {
        png_set_write_fn(png, &out, WriteToVector, nullptr);
        png_set_check_for_invalid_index(png, 0);
        png_set_IHDR(png, info, width, height, kind.depth, kind.colour,
            kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
            PNG_FILTER_TYPE_DEFAULT);
        if (kind.paletteSize)
            png_set_PLTE(png, info, palette.data(), kind.paletteSize);
        if (!kind.paletteAlpha.empty())
            png_set_tRNS(png, info, kind.paletteAlpha.data(), int(kind.paletteAlpha.size()), nullptr);
        if (kind.transparent)
            png_set_tRNS(png, info, nullptr, 0, &*kind.transparent);
        png_set_gAMA(png, info, 1 / 1.8); // neither decoder applies it
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

// Every kind of PNG decodes to the pixels SDL2_image gives for it, including the kinds that are
// handed to it and the faults either decoder may see.
TEST(PictureLibraryTest, PngPixelsAreThoseOfSdlImage)
{
    const std::vector<PngKind> kinds {
        { "rgba8", PNG_COLOR_TYPE_RGBA, 8 },
        { "rgba16", PNG_COLOR_TYPE_RGBA, 16 },
        { "rgb8", PNG_COLOR_TYPE_RGB, 8 },
        { "rgb16", PNG_COLOR_TYPE_RGB, 16 },
        { "rgba8 interlaced", PNG_COLOR_TYPE_RGBA, 8, true },
        { "grey1", PNG_COLOR_TYPE_GRAY, 1 },
        { "grey2", PNG_COLOR_TYPE_GRAY, 2 },
        { "grey4 interlaced", PNG_COLOR_TYPE_GRAY, 4, true },
        { "grey8", PNG_COLOR_TYPE_GRAY, 8 },
        { "grey16", PNG_COLOR_TYPE_GRAY, 16 },
        { "grey-alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8 },
        { "grey-alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16 },
        { "palette1", PNG_COLOR_TYPE_PALETTE, 1, false, 2, 2 },
        { "palette4", PNG_COLOR_TYPE_PALETTE, 4, false, 16, 16 },
        { "palette8 of 200", PNG_COLOR_TYPE_PALETTE, 8, false, 200, 200 },
        { "palette with one transparent entry", PNG_COLOR_TYPE_PALETTE, 8, false, 8, 8, { 255, 255, 0 } },
        { "palette with translucent entries", PNG_COLOR_TYPE_PALETTE, 4, false, 16, 16, { 0, 128, 255, 0, 7 } },
        { "palette with opaque tRNS", PNG_COLOR_TYPE_PALETTE, 2, false, 4, 4, { 255, 255 } },
        { "palette indices past the palette", PNG_COLOR_TYPE_PALETTE, 4, false, 5, 16 },
        { "grey8 with a transparent grey", PNG_COLOR_TYPE_GRAY, 8, false, 0, 0, {}, png_color_16 { 0, 0, 0, 0, 37 } },
        { "rgb8 with a transparent colour", PNG_COLOR_TYPE_RGB, 8, false, 0, 0, {},
            png_color_16 { 0, 37, 74, 111, 0 } },
        { "rgb16 with a transparent colour", PNG_COLOR_TYPE_RGB, 16, false, 0, 0, {}, png_color_16 { 0, 9, 8, 7, 0 } },
    };
    for (const PngKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::vector<uint8_t> png = EncodePng(kind, 13, 7);
        auto ours = ImageDecoder::Decode(png);
        auto theirs = DecodeWithSdlImage(png, ImageHeader::Format::Png);
        ASSERT_TRUE(theirs);
        ASSERT_TRUE(ours);
        EXPECT_EQ(ours->width, 13);
        EXPECT_EQ(ours->height, 7);
        EXPECT_EQ(ours->rgba, theirs->rgba);

        // Cut before the pixels or in them: a picture that does not decode. (SDL2_image, handed
        // one cut before its pixels, reads on for ever.)
        for (size_t at : { size_t(40), png.size() / 2, png.size() - 13 })
            EXPECT_FALSE(ImageDecoder::Decode(std::span(png).first(at))) << at;
        // A fault in the chunk after the pixels, which neither decoder reads.
        std::vector<uint8_t> badEnd = png;
        badEnd[badEnd.size() - 1] ^= 0xff; // IEND's checksum
        auto ourBadEnd = ImageDecoder::Decode(badEnd);
        ASSERT_TRUE(ourBadEnd);
        EXPECT_EQ(ourBadEnd->rgba, theirs->rgba);
    }
}

// Notes, in each frame's update, whether a PNG decodes and whether SDL2_image is loaded by then.
class DecodeWatch : public Component {
public:
    std::vector<uint8_t> png = EncodePng({ "rgba8", PNG_COLOR_TYPE_RGBA, 8 }, 4, 4);
    std::vector<std::pair<bool, bool>> frames;
    void Update() override { frames.emplace_back(Texture::Decode(png) != nullptr, IsLoaded("libSDL2_image")); }
};

class PictureLibraryFrameTest : public test::EngineFixture {
protected:
    void TearDown() override
    {
        SdlImageLibrary::SetNames(SdlImageLibrary::DefaultNames());
        EngineFixture::TearDown();
    }
};

// PNG pictures decode in the first frames without SDL2_image; the first JPEG opens it.
TEST_F(PictureLibraryFrameTest, TheFirstFrameRunsWithoutSdlImage)
{
    if (IsLoaded("libSDL2_image"))
        GTEST_SKIP() << "an earlier test in this process has opened SDL2_image";
    auto& watch = Scene::CreateObject("watch").AddComponent<DecodeWatch>();
    RunFrames(2);
    using Frame = std::pair<bool, bool>;
    EXPECT_EQ(watch.frames, (std::vector<Frame> { { true, false }, { true, false } }));

    auto jpeg = Texture::Decode(kHalvesJpeg);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->Width(), 16);
    EXPECT_TRUE(IsLoaded("libSDL2_image"));
    RunFrames(1);
    EXPECT_EQ(watch.frames.back(), (Frame { true, true }));
}

// Without the library a JPEG fails as a picture that does not decode, the reason is logged once,
// PNG pictures go on decoding, and with the library found again JPEG decodes.
TEST_F(PictureLibraryFrameTest, AMissingLibraryFailsJpegOnlyAndSaysWhyOnce)
{
    SdlImageLibrary::SetNames({ "libSDL2_image-missing.so.0" });
    EXPECT_FALSE(Texture::Decode(kHalvesJpeg));
    EXPECT_FALSE(ImageDecoder::Decode(kHalvesJpeg));
    std::string reason;
    EXPECT_EQ(SdlImageLibrary::Get(&reason), nullptr);
    EXPECT_NE(reason.find("SDL2_image could not be loaded: "), std::string::npos) << reason;
    EXPECT_NE(reason.find("libSDL2_image-missing.so.0"), std::string::npos) << reason;
    EXPECT_EQ(logLines, std::vector<std::string> { "error: Picture decoder unavailable: " + reason });

    EXPECT_TRUE(ImageDecoder::Decode(EncodePng({ "rgb8", PNG_COLOR_TYPE_RGB, 8 }, 3, 3)));
    RunFrames(1);

    SdlImageLibrary::SetNames(SdlImageLibrary::DefaultNames());
    EXPECT_TRUE(Texture::Decode(kHalvesJpeg));
    EXPECT_EQ(logLines.size(), 1u);
}

} // namespace
} // namespace norvash
