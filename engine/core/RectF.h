#pragma once

#include "engine/core/Vec2.h"

namespace norvash {

// An axis-aligned rectangle: its bottom-left corner and its size, y growing upward.
struct RectF {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    constexpr Vec2 Min() const { return { x, y }; }
    constexpr Vec2 Max() const { return { x + width, y + height }; }
    constexpr Vec2 Size() const { return { width, height }; }
    constexpr Vec2 Center() const { return { x + width / 2, y + height / 2 }; }
    constexpr bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    constexpr bool operator==(const RectF&) const = default;
};

} // namespace norvash
