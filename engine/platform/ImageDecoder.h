#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace norvash {

// Pixels of a decoded picture: RGBA8 rows from the top down.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// The platform's picture decoder (PNG and JPEG). Each backend defines Decode in its own library
// (SDL2_image on desktop); it needs no window or display and may run on any thread.
class ImageDecoder {
public:
    // Nothing when the bytes are not a picture the decoder knows, or one of more than 16
    // megapixels (16 × 2^20 pixels).
    static std::optional<DecodedImage> Decode(std::span<const uint8_t> bytes);
};

} // namespace norvash
