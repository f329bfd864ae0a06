#pragma once

#include <optional>
#include <string_view>

namespace norvash {

// A colour of four floats from 0 to 1, straight (not premultiplied) alpha.
struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;

    constexpr bool operator==(const Color&) const = default;

    static constexpr Color White() { return { 1, 1, 1, 1 }; }
    static constexpr Color Black() { return { 0, 0, 0, 1 }; }
    static constexpr Color Clear() { return { 0, 0, 0, 0 }; }

    // Parses an HTML colour string: "#" and 3, 4, 6 or 8 hexadecimal digits (the short forms
    // double each digit, no alpha means opaque), or one of the colour names listed in
    // Color.cpp, case-insensitively. Anything else gives no colour.
    static std::optional<Color> ParseHtml(std::string_view text);
};

} // namespace norvash
