/*
 * Turns an HTML colour string into four floats. A leading # leads to the digit path, which checks
 * the count and each digit before combining them; other text is lowercased and looked up in
 * kNamedColors. Both paths divide byte values by 255, so a name and its hexadecimal form compare
 * equal.
 */
#include "engine/core/Color.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <string>

namespace norvash {

namespace {

// The name must be lower case, since it is compared with lowercased text. rgba holds red in the
// highest byte and alpha in the lowest: 0xffa500ff is red 255, green 165, blue 0, alpha 255.
struct NamedColor {
    std::string_view name;
    uint32_t rgba;
};

// The colour names the client understands, with the values HTML gives them.
constexpr std::array kNamedColors {
    NamedColor { "red", 0xff0000ff },
    NamedColor { "cyan", 0x00ffffff },
    NamedColor { "blue", 0x0000ffff },
    NamedColor { "darkblue", 0x0000a0ff },
    NamedColor { "lightblue", 0xadd8e6ff },
    NamedColor { "purple", 0x800080ff },
    NamedColor { "yellow", 0xffff00ff },
    NamedColor { "lime", 0x00ff00ff },
    NamedColor { "fuchsia", 0xff00ffff },
    NamedColor { "magenta", 0xff00ffff },
    NamedColor { "white", 0xffffffff },
    NamedColor { "silver", 0xc0c0c0ff },
    NamedColor { "grey", 0x808080ff },
    NamedColor { "gray", 0x808080ff },
    NamedColor { "black", 0x000000ff },
    NamedColor { "orange", 0xffa500ff },
    NamedColor { "brown", 0xa52a2aff },
    NamedColor { "maroon", 0x800000ff },
    NamedColor { "green", 0x008000ff },
    NamedColor { "olive", 0x808000ff },
    NamedColor { "navy", 0x000080ff },
    NamedColor { "teal", 0x008080ff },
    NamedColor { "aqua", 0x00ffffff },
    NamedColor { "transparent", 0x00000000 },
};

// The digit's value from 0 to 15, or -1 for another character, which makes ParseHtml give up.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

Color FromRgba(uint32_t v)
{
    return { ((v >> 24) & 0xff) / 255.0f, ((v >> 16) & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f,
        (v & 0xff) / 255.0f };
}

} // namespace

std::optional<Color> Color::ParseHtml(std::string_view text)
{
    if (!text.empty() && text[0] == '#') {
        std::string_view digits = text.substr(1);
        size_t n = digits.size();
        // Also bounds the writes into d, which has 8 places.
        if (n != 3 && n != 4 && n != 6 && n != 8)
            return std::nullopt;
        std::array<int, 8> d {};
        for (size_t i = 0; i < n; ++i) {
            d[i] = HexDigit(digits[i]);
            if (d[i] < 0)
                return std::nullopt;
        }
        // Alpha starts at 255, so that 3 or 6 digits, which set three channels, give an opaque
        // colour.
        std::array<int, 4> channel { 0, 0, 0, 255 };
        bool shortForm = n <= 4;
        size_t count = shortForm ? n : n / 2;
        // Doubling a digit is d * 16 + d, or d * 17: "#f80" gives 255, 136, 0, the same as
        // "#ff8800".
        for (size_t i = 0; i < count; ++i)
            channel[i] = shortForm ? d[i] * 17 : d[2 * i] * 16 + d[2 * i + 1];
        return Color { channel[0] / 255.0f, channel[1] / 255.0f, channel[2] / 255.0f, channel[3] / 255.0f };
    }
    std::string lower(text);
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& named : kNamedColors)
        if (named.name == lower)
            return FromRgba(named.rgba);
    return std::nullopt;
}

} // namespace norvash
