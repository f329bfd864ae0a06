/*
 * Extends the float arithmetic of Vec2 to a third component, with conversions both ways between
 * the two types.
 */
#pragma once

#include "engine/core/Vec2.h"

#include <cmath>

namespace norvash {

struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0)
        : x(x_)
        , y(y_)
        , z(z_)
    { }
    // Explicit, so that adding a Vec2 to a Vec3 does not compile until the caller converts it,
    // choosing z or accepting 0.
    constexpr explicit Vec3(Vec2 v, float z_ = 0)
        : x(v.x)
        , y(v.y)
        , z(z_)
    { }

    constexpr Vec3 operator+(Vec3 o) const { return { x + o.x, y + o.y, z + o.z }; }
    constexpr Vec3 operator-(Vec3 o) const { return { x - o.x, y - o.y, z - o.z }; }
    constexpr Vec3 operator*(float s) const { return { x * s, y * s, z * s }; }
    constexpr Vec3 operator/(float s) const { return { x / s, y / s, z / s }; }
    constexpr Vec3& operator+=(Vec3 o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 XY() const { return { x, y }; }
    // Counts z too: (2, 3, 6) gives 7, whereas XY().Length() ignores depth.
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

} // namespace norvash
