/*
 * Builds small sprite sheets in memory and writes them to disk, so that a test can serve them as
 * art and recognise each sprite by its colour. Strip paints the picture, Sheet adds the sprite and
 * animation records around it, and StripColour has to repeat Strip's formula.
 */
#pragma once

#include "tests/assets/SheetBytes.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace norvash::test {

// A strip of count sprites of w x h texels, each filled with its own opaque colour.
inline std::vector<uint8_t> Strip(int count, int w, int h)
{
    sprpack::PngImage img(count * w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < count * w; ++x) {
            uint8_t* p = &img.rgba[(static_cast<size_t>(y) * count * w + x) * 4];
            const int sprite = x / w;
            // Sprite 0 comes out as (40, 200, 90) and sprite 1 as (90, 170, 110). From sprite 5 on
            // red passes 255 and the cast wraps it.
            p[0] = static_cast<uint8_t>(40 + 50 * sprite);
            p[1] = static_cast<uint8_t>(200 - 30 * sprite);
            p[2] = static_cast<uint8_t>(90 + 20 * sprite);
            p[3] = 255;
        }
    return img.Encode();
}

inline void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> Sheet(int count, const std::vector<std::pair<std::string, int>>& animations)
{
    SheetBytes s;
    // The count shares its byte with 0x40, so it has to stay below 64.
    s.Image(Strip(count, 16, 32)).U8(0x40 | count);
    for (int i = 0; i < count; ++i)
        s.Sprite(16 * i, 0, 16, 32, -8, -32);
    s.U8(static_cast<int>(animations.size()));
    for (const auto& [name, sprite] : animations)
        s.Animation(name, 10, { sprite });
    return s.bytes;
}

// The colour Strip gives sprite number i.
inline std::array<uint8_t, 3> StripColour(int i)
{
    return { static_cast<uint8_t>(40 + 50 * i), static_cast<uint8_t>(200 - 30 * i), static_cast<uint8_t>(90 + 20 * i) };
}

} // namespace norvash::test
