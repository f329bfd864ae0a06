#pragma once

#include "engine/core/Vec2.h"

namespace norvash {

// The arithmetic of a window that keeps the proportions of its orientation (portrait 9:16,
// landscape 16:9) on a desktop: the size it opens at, and the size a resize by the user ends at.
// Sizes are whole pixels.
class WindowShape {
public:
    // The largest size of shape's proportions that fits inside area (at least 1 x 1).
    static Vec2 Fit(Vec2 shape, Vec2 area);
    // The user resized the window from before to asked: the size of shape's proportions nearest
    // to what they asked for, led by the side they changed the most, and inside area.
    static Vec2 Keep(Vec2 shape, Vec2 before, Vec2 asked, Vec2 area);
    // Whether size has shape's proportions, to within a pixel of rounding.
    static bool Has(Vec2 shape, Vec2 size);
};

} // namespace norvash
