#pragma once

#include "engine/platform/ImageDecoder.h"

#include <cstdint>
#include <span>

namespace norvash {

// Reads a PNG with libpng into RGBA8 rows from the top down, giving the pixels SDL2_image gives
// (16-bit samples cut to their high byte, grey and palette pictures expanded, a palette's
// transparency as alpha, no gamma applied), without opening SDL2_image.
struct PngReadResult {
    enum class Outcome {
        Decoded,
        // The bytes are not a PNG libpng can read.
        Failed,
        // A picture libpng reads through but SDL2_image gives other pixels for (a grey or colour
        // picture with one transparent colour): it is left to SDL2_image.
        NotTheSame,
    };
    Outcome outcome = Outcome::Failed;
    DecodedImage image;
};

PngReadResult ReadPng(std::span<const uint8_t> bytes);

} // namespace norvash
