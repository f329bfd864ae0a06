#pragma once

#include "tools/sprpack/PngImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace norvash::test {

// Writes sheet bytes field by field, so tests can state a sheet exactly as its layout reads.
struct SheetBytes {
    std::vector<uint8_t> bytes;

    SheetBytes& Image(const std::vector<uint8_t>& png)
    {
        size_t n = png.size();
        U16(static_cast<int>(n & 0xFFFF));
        U8(static_cast<int>(n >> 16));
        bytes.insert(bytes.end(), png.begin(), png.end());
        return *this;
    }
    SheetBytes& U8(int v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    SheetBytes& U16(int v)
    {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        return *this;
    }
    SheetBytes& Sprite(int x, int y, int w, int h, int px, int py)
    {
        return U16(x).U16(y).U16(w).U16(h).U16(px).U16(py);
    }
    SheetBytes& Animation(const std::string& name, int time, std::vector<int> frames)
    {
        U8(static_cast<int>(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        U8(time).U8(static_cast<int>(frames.size()));
        for (int f : frames)
            U8(f);
        return *this;
    }
};

// An opaque picture of the given size, as PNG bytes.
inline std::vector<uint8_t> PngOf(int width, int height)
{
    sprpack::PngImage img(width, height);
    for (auto& b : img.rgba)
        b = 200;
    return img.Encode();
}

} // namespace norvash::test
