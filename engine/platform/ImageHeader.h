#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>

namespace norvash {

// The size a PNG or JPEG claims in its header, read without decoding, so that a decoder can
// refuse a picture too large to hold before it allocates anything for it.
struct ImageHeader {
    enum class Format { Png, Jpeg };
    uint32_t width = 0;
    uint32_t height = 0;
    // The decoder decodes the bytes as this format only, never as another its library knows.
    Format format = Format::Png;
};

// Nothing when the bytes are neither PNG nor JPEG, or end before the size does. The definition
// stays in the header so that each backend's decoder library can use it without linking the
// platform library.
inline std::optional<ImageHeader> ReadImageHeader(std::span<const uint8_t> bytes)
{
    auto has = [&bytes](size_t at, size_t count) { return at <= bytes.size() && count <= bytes.size() - at; };
    auto be16 = [&bytes](size_t at) { return static_cast<uint32_t>(bytes[at]) << 8 | bytes[at + 1]; };
    auto be32 = [&be16](size_t at) { return be16(at) << 16 | be16(at + 2); };

    static constexpr uint8_t kPngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    static constexpr uint8_t kIhdr[] = { 'I', 'H', 'D', 'R' };
    if (has(0, 8) && std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin())) {
        // The first chunk must be IHDR: its length (13), its type, then width and height.
        if (!has(8, 16) || be32(8) != 13 || !std::equal(std::begin(kIhdr), std::end(kIhdr), bytes.begin() + 12))
            return std::nullopt;
        return ImageHeader { be32(16), be32(20), ImageHeader::Format::Png };
    }

    if (!has(0, 2) || bytes[0] != 0xff || bytes[1] != 0xd8)
        return std::nullopt;
    // A JPEG is a row of markers after its start marker; the frame header (SOFn) carries the
    // size and comes before the first scan. Every other segment is skipped by its length.
    size_t at = 2;
    while (has(at, 1)) {
        if (bytes[at] != 0xff)
            return std::nullopt;
        while (has(at, 1) && bytes[at] == 0xff) // Fill bytes may precede a marker.
            ++at;
        if (!has(at, 1))
            return std::nullopt;
        const uint8_t marker = bytes[at++];
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue; // Markers that stand alone, without a segment.
        // A scan, an end or a second start before any frame header: there is no size to read.
        if (marker == 0x00 || marker == 0xd8 || marker == 0xd9 || marker == 0xda || !has(at, 2))
            return std::nullopt;
        const size_t length = be16(at);
        if (length < 2)
            return std::nullopt;
        // C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning) share the range.
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            // Length, precision, height, width, component count.
            if (length < 8 || !has(at, 8))
                return std::nullopt;
            return ImageHeader { be16(at + 5), be16(at + 3), ImageHeader::Format::Jpeg };
        }
        at += length;
    }
    return std::nullopt;
}

} // namespace norvash
