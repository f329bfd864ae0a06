#pragma once

#include "engine/core/Vec3.h"

namespace norvash {

// A half line from origin along direction (unit length).
struct Ray {
    Vec3 origin;
    Vec3 direction { 0, 0, 1 };

    Vec3 At(float distance) const { return origin + direction * distance; }
};

} // namespace norvash
