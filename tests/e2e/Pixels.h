#pragma once

#include "tools/demo-server/LobbyLayout.h"
#include "tools/sprpack/PngImage.h"

#include <cstdlib>
#include <string>

namespace norvash::e2e {

// Colours looked for in the client's screenshots.
struct Rgb {
    int r, g, b;
};

inline bool Near(const uint8_t* p, Rgb c, int tolerance)
{
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance;
}

// The share of the pixels in a box (x0, y0 inclusive, x1, y1 exclusive) that have colour c.
inline double Share(const sprpack::PngImage& img, int x0, int y0, int x1, int y1, Rgb c, int tolerance = 12)
{
    int hits = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all)
            hits += Near(img.At(x, y), c, tolerance) ? 1 : 0;
    return all ? static_cast<double>(hits) / all : 0;
}

// The share in a box of the demo's lobby, given in canvas units, shrunk by inset units on every
// side, on a screen of scale screen pixels per canvas unit.
inline double Share(
    const sprpack::PngImage& img, const demo::LobbyBox& box, float scale, float inset, Rgb c, int tolerance = 12)
{
    auto px = [&](float v) { return static_cast<int>(v * scale); };
    return Share(
        img, px(box.x + inset), px(box.y + inset), px(box.Right() - inset), px(box.Bottom() - inset), c, tolerance);
}

// A point of a box in screen pixels, as the scripted input takes it: "X Y".
inline std::string At(const demo::LobbyBox& box, float scale = 1)
{
    return std::to_string(static_cast<int>(box.CenterX() * scale)) + " "
        + std::to_string(static_cast<int>(box.CenterY() * scale));
}

} // namespace norvash::e2e
