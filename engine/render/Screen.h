#pragma once

#include "engine/core/Vec2.h"

namespace norvash {

// The size of the drawing surface in pixels, kept up to date by the platform (window resizes
// included). Cameras project onto it.
class Screen {
public:
    static Vec2 Size() { return size_; }
    static int Width() { return static_cast<int>(size_.x); }
    static int Height() { return static_cast<int>(size_.y); }
    static void SetSize(Vec2 size) { size_ = size; }

private:
    static inline Vec2 size_ { 1080, 1920 };
};

} // namespace norvash
