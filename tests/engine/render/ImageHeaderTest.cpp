/*
 * Checks how a picture's size is read from its first bytes, and that the decoder turns pictures
 * down by what they claim. Small valid pictures are copied and patched or cut by the helpers, so a
 * case differs from a good file in one respect. The first test gives these bytes to the header
 * reader, which reports a size however large; the second gives them to the decoder, which also
 * applies limits.
 */
#include "engine/platform/ImageHeader.h"
#include "engine/platform/ImageDecoder.h"
#include "tests/engine/render/HalvesJpeg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace norvash {
namespace {

// A 3 x 2 red RGB PNG.
constexpr uint8_t kTinyPng[] = { 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x12, 0x16, 0xf1, 0x4d,
    0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x41, 0x0c, 0x70, 0x16,
    0x00, 0x41, 0xd2, 0x05, 0xfb, 0x6f, 0xf1, 0x16, 0xc7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42,
    0x60, 0x82 };

// A valid 1 x 1 GIF, which SDL_image would decode if it were asked to.
constexpr uint8_t kTinyGif[]
    = { 0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00,
          0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b };

using Bytes = std::vector<uint8_t>;

// The count must not exceed the size of the input, since the end iterator is formed without a
// check.
Bytes Prefix(std::span<const uint8_t> bytes, size_t count)
{
    return Bytes(bytes.begin(), bytes.begin() + count);
}

// The tiny PNG with another size in its IHDR (whose CRC no longer matches).
Bytes PngClaiming(uint32_t width, uint32_t height)
{
    Bytes bytes(std::begin(kTinyPng), std::end(kTinyPng));
    for (int i = 0; i < 4; ++i) {
        // PNG stores both numbers as four bytes, highest first: 60000 is 0xEA60, so the width
        // bytes become 00 00 EA 60.
        bytes[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        bytes[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    return bytes;
}

// Overwrites the type of the first chunk, which follows the signature and the chunk's length. The
// parameter takes exactly four letters and their terminating zero, which is not copied.
Bytes WithFirstChunk(const char (&type)[5])
{
    Bytes bytes(std::begin(kTinyPng), std::end(kTinyPng));
    std::copy(type, type + 4, bytes.begin() + 12);
    return bytes;
}

// The halves JPEG with another size in its frame header, which starts at byte 158.
Bytes JpegClaiming(uint16_t width, uint16_t height)
{
    Bytes bytes(std::begin(kHalvesJpeg), std::end(kHalvesJpeg));
    // Marker, segment length and sample precision take the first five bytes of the frame header,
    // so the size starts at 158 + 5. JPEG puts the height before the width, two bytes each.
    bytes[163] = static_cast<uint8_t>(height >> 8);
    bytes[164] = static_cast<uint8_t>(height);
    bytes[165] = static_cast<uint8_t>(width >> 8);
    bytes[166] = static_cast<uint8_t>(width);
    return bytes;
}

// An empty expected value means that the reader must report nothing for these bytes.
struct HeaderCase {
    std::string name;
    Bytes bytes;
    std::optional<ImageHeader> expected;
};

TEST(ImageHeaderTest, ReadsTheClaimedSizeOrNothing)
{
    // The cuts fall at telling places: 20 bytes of the PNG end between width and height, 158 bytes
    // of the JPEG end just before its frame header, and 165 bytes end after the height but before
    // the width.
    const std::vector<HeaderCase> cases = {
        { "png", Bytes(std::begin(kTinyPng), std::end(kTinyPng)), ImageHeader { 3, 2, ImageHeader::Format::Png } },
        { "huge png", PngClaiming(60000, 50000), ImageHeader { 60000, 50000 } },
        { "jpeg", Bytes(std::begin(kHalvesJpeg), std::end(kHalvesJpeg)),
            ImageHeader { 16, 8, ImageHeader::Format::Jpeg } },
        { "huge jpeg", JpegClaiming(60000, 50000), ImageHeader { 60000, 50000, ImageHeader::Format::Jpeg } },
        // Huffman tables (C4) are not a frame header; fill bytes and a restart marker come first.
        { "progressive jpeg after other segments",
            { 0xff, 0xd8, 0xff, 0xe1, 0x00, 0x04, 0xaa, 0xbb, 0xff, 0xc4, 0x00, 0x03, 0xc0, 0xff, 0xd3, 0xff, 0xff,
                0xc2, 0x00, 0x0b, 0x08, 0x01, 0x2c, 0x00, 0xc8, 0x01, 0x01, 0x11, 0x00 },
            ImageHeader { 200, 300, ImageHeader::Format::Jpeg } },
        { "nothing", {}, std::nullopt },
        { "png cut inside IHDR", Prefix(kTinyPng, 20), std::nullopt },
        { "png signature alone", Prefix(kTinyPng, 8), std::nullopt },
        { "png without IHDR first", WithFirstChunk("IDAT"), std::nullopt },
        { "jpeg cut before its frame header", Prefix(kHalvesJpeg, 158), std::nullopt },
        { "jpeg cut inside its frame header", Prefix(kHalvesJpeg, 165), std::nullopt },
        { "jpeg segment longer than the bytes", { 0xff, 0xd8, 0xff, 0xe0, 0xff, 0xff, 0x00 }, std::nullopt },
        { "jpeg segment length below two", { 0xff, 0xd8, 0xff, 0xe0, 0x00, 0x01, 0xff, 0xc0 }, std::nullopt },
        { "jpeg scan before a frame header", { 0xff, 0xd8, 0xff, 0xda, 0x00, 0x02, 0xff, 0xc0 }, std::nullopt },
        { "jpeg junk between segments", { 0xff, 0xd8, 0x12, 0x34 }, std::nullopt },
        { "gif", Bytes(std::begin(kTinyGif), std::end(kTinyGif)), std::nullopt },
        { "bmp", { 'B', 'M', 0x3a, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 },
            std::nullopt },
        { "text", { 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd' }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = ReadImageHeader(c.bytes);
        // Stops the test on a mismatch, because the comparisons below read the expected value and
        // it may be empty.
        ASSERT_EQ(header.has_value(), c.expected.has_value());
        if (header) {
            EXPECT_EQ(header->width, c.expected->width);
            EXPECT_EQ(header->height, c.expected->height);
            EXPECT_EQ(header->format, c.expected->format);
        }
    }
}

TEST(ImageHeaderTest, DecoderRefusesHugeEmptyOrForeignPicturesFromTheirHeader)
{
    // The unpatched pictures decode, so each refusal below comes from the header alone.
    auto png = ImageDecoder::Decode(kTinyPng);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 3);
    EXPECT_EQ(png->height, 2);
    ASSERT_TRUE(ImageDecoder::Decode(kHalvesJpeg));

    // The limit is 64 megapixels, 8192 x 8192 = 67,108,864. One more row of 8192 pixels is over it
    // although neither side is large in itself. A side of 0 gives an area of 0, which no upper
    // limit would catch, so it has cases of its own. The GIF is a valid picture and is refused for
    // its format.
    const std::vector<std::pair<std::string, Bytes>> refused = {
        { "png of 3.6 gigapixels", PngClaiming(60000, 60000) },
        { "png one row over 64 megapixels", PngClaiming(8192, 8193) },
        { "png of width 0", PngClaiming(0, 2) },
        { "jpeg of 3.6 gigapixels", JpegClaiming(60000, 60000) },
        { "jpeg of height 0", JpegClaiming(16, 0) },
        { "gif", Bytes(std::begin(kTinyGif), std::end(kTinyGif)) },
    };
    for (const auto& [name, bytes] : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ImageDecoder::Decode(bytes));
    }
}

} // namespace
} // namespace norvash
