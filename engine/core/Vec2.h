/*
 * A pair of floats passed by value, whose arithmetic returns new vectors, while += and -= change
 * the object in place.
 */
#pragma once

#include <cmath>

namespace norvash {

struct Vec2 {
    float x = 0;
    float y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_)
        : x(x_)
        , y(y_)
    { }

    constexpr Vec2 operator+(Vec2 o) const { return { x + o.x, y + o.y }; }
    constexpr Vec2 operator-(Vec2 o) const { return { x - o.x, y - o.y }; }
    constexpr Vec2 operator*(float s) const { return { x * s, y * s }; }
    constexpr Vec2 operator/(float s) const { return { x / s, y / s }; }
    constexpr Vec2& operator+=(Vec2 o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Compares components exactly, with no tolerance, so rounded results may differ and a NaN
    // component makes a vector unequal to itself.
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

// Component-wise product, as anchors and pivots are applied to sizes.
constexpr Vec2 Scale(Vec2 a, Vec2 b)
{
    // For example, (0.5, 1) and (200, 40) give (100, 40).
    return { a.x * b.x, a.y * b.y };
}

} // namespace norvash
