#pragma once

namespace norvash {

// Space kept free inside a layout group's rectangle, in canvas units. Templates write it as
// [left, right, top, bottom].
struct Padding {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;

    constexpr float Horizontal() const { return left + right; }
    constexpr float Vertical() const { return top + bottom; }
    constexpr bool operator==(const Padding&) const = default;
};

} // namespace norvash
