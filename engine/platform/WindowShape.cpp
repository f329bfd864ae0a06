/*
 * Stateless arithmetic on sizes: a floored fit inside an area, a resize rule that falls back on
 * that fit when its result would leave the area, and a one-pixel tolerance test.
 */
#include "engine/platform/WindowShape.h"

#include <algorithm>
#include <cmath>

namespace norvash {

Vec2 WindowShape::Fit(Vec2 shape, Vec2 area)
{
    if (!(shape.x > 0) || !(shape.y > 0))
        return { std::max(1.0f, area.x), std::max(1.0f, area.y) };
    // The tighter side decides: 9 x 16 in 1920 x 1080 gives min(213.3, 67.5) = 67.5, hence 607 x
    // 1080.
    float scale = std::min(area.x / shape.x, area.y / shape.y);
    Vec2 size { std::floor(shape.x * scale), std::floor(shape.y * scale) };
    return { std::max(1.0f, size.x), std::max(1.0f, size.y) };
}

Vec2 WindowShape::Keep(Vec2 shape, Vec2 before, Vec2 asked, Vec2 area)
{
    if (!(shape.x > 0) || !(shape.y > 0))
        return asked;
    auto change = [](float from, float to) { return from > 0 ? std::fabs(to - from) / from : std::fabs(to); };
    // From 450 x 800 to 540 x 810 the width changed by 0.2 and the height by 0.0125, so 9:16 gives
    // 540 x 960.
    Vec2 size = change(before.x, asked.x) >= change(before.y, asked.y)
        ? Vec2 { asked.x, std::round(asked.x * shape.y / shape.x) }
        : Vec2 { std::round(asked.y * shape.x / shape.y), asked.y };
    if (size.x > area.x || size.y > area.y)
        return Fit(shape, area);
    return { std::max(1.0f, size.x), std::max(1.0f, size.y) };
}

bool WindowShape::Has(Vec2 shape, Vec2 size)
{
    if (!(shape.x > 0) || !(shape.y > 0) || !(size.x > 0) || !(size.y > 0))
        return true;
    // Width from height, and height from width, each within a pixel.
    return std::fabs(size.y * shape.x / shape.y - size.x) <= 1 || std::fabs(size.x * shape.y / shape.x - size.y) <= 1;
}

} // namespace norvash
