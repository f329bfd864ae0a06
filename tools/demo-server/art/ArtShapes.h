/*
 * Turns a few numbers into a colour or into a Shape, a test of whether a point lies inside. Each
 * Shape keeps its own copy of the numbers, so it stays usable after the call that made it.
 */
#pragma once

#include "tools/sprpack/ArtCanvas.h"

#include <algorithm>

namespace norvash::demo::art {

using sprpack::Rgba;
using sprpack::Shape;

// The shapes the demo's pictures are drawn from, in texel units with y down.

inline Rgba Hex(unsigned rgb, float a = 1.0f)
{
    return { ((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a };
}

inline Shape Circle(float cx, float cy, float r)
{
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

inline Shape Ellipse(float cx, float cy, float rx, float ry)
{
    return [=](float x, float y) { return ((x - cx) / rx) * ((x - cx) / rx) + ((y - cy) / ry) * ((y - cy) / ry) <= 1; };
}

// A triangle given by its corners, in either winding.
inline Shape Triangle(float ax, float ay, float bx, float by, float cx, float cy)
{
    return [=](float x, float y) {
        auto side = [&](float px, float py, float qx, float qy) { return (qx - px) * (y - py) - (qy - py) * (x - px); };
        float d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy), d3 = side(cx, cy, ax, ay);
        // A point on an edge gives 0 for that side, which is neither sign, so edges count as
        // inside.
        bool neg = d1 < 0 || d2 < 0 || d3 < 0;
        bool pos = d1 > 0 || d2 > 0 || d3 > 0;
        return !(neg && pos);
    };
}

inline Shape RoundRect(float x0, float y0, float x1, float y1, float r)
{
    return [=](float x, float y) {
        // Distance past the corner centres on each axis, 0 between them. Both are above 0 only in
        // a corner, which alone is cut.
        float dx = std::max({ x0 + r - x, 0.0f, x - (x1 - r) });
        float dy = std::max({ y0 + r - y, 0.0f, y - (y1 - r) });
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && dx * dx + dy * dy <= r * r;
    };
}

} // namespace norvash::demo::art
