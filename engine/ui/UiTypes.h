/*
 * Shared UI enums with the small conversions that layout and templates need. TextAnchor's numeric
 * order carries meaning for AnchorFraction, and EnumNames ties each enumerator to its text.
 */
#pragma once

#include "engine/core/Vec2.h"

#include <array>
#include <string_view>
#include <utility>

namespace norvash {

// Declared without a body, so using it for an enum that has no specialization fails to compile.
template <class E> struct EnumNames;

// The nine placements of a text in its rectangle and of children in a layout group.
enum class TextAnchor {
    // Keep three per row, left to right and top row first: AnchorFraction computes from these
    // values.
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// The placement as fractions of a rectangle, y measured upward: UpperLeft is (0, 1).
constexpr Vec2 AnchorFraction(TextAnchor anchor)
{
    int i = static_cast<int>(anchor);
    // The remainder is the column and the quotient the row: MiddleRight is 5, so column 2 and row
    // 1 give (1, 0.5).
    return { (i % 3) * 0.5f, 1.0f - (i / 3) * 0.5f };
}

enum class Axis { Horizontal = 0, Vertical = 1 };

// Returns a reference, so a caller can assign to the chosen component; the const overload returns
// a copy.
constexpr float& AxisOf(Vec2& v, Axis axis)
{
    return axis == Axis::Horizontal ? v.x : v.y;
}
constexpr float AxisOf(const Vec2& v, Axis axis)
{
    return axis == Axis::Horizontal ? v.x : v.y;
}

template <> struct EnumNames<TextAnchor> {
    static constexpr std::array values {
        std::pair { std::string_view("UpperLeft"), TextAnchor::UpperLeft },
        std::pair { std::string_view("UpperCenter"), TextAnchor::UpperCenter },
        std::pair { std::string_view("UpperRight"), TextAnchor::UpperRight },
        std::pair { std::string_view("MiddleLeft"), TextAnchor::MiddleLeft },
        std::pair { std::string_view("MiddleCenter"), TextAnchor::MiddleCenter },
        std::pair { std::string_view("MiddleRight"), TextAnchor::MiddleRight },
        std::pair { std::string_view("LowerLeft"), TextAnchor::LowerLeft },
        std::pair { std::string_view("LowerCenter"), TextAnchor::LowerCenter },
        std::pair { std::string_view("LowerRight"), TextAnchor::LowerRight },
    };
};

} // namespace norvash
