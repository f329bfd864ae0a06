/*
 * Reads a screen size such as 1080x1920 from text, accepting it only when both sides are whole
 * numbers in range.
 */
#include "engine/platform/PlatformOptions.h"

#include <charconv>

namespace norvash {

std::optional<Vec2> PlatformOptions::ParseScreenSize(std::string_view text)
{
    size_t x = text.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    auto number = [](std::string_view digits, int& out) {
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
        // Each side must be used up entirely: 800x600x2 splits at the first x, and 600x2 is then
        // refused.
        return ec == std::errc() && end == digits.data() + digits.size() && out >= 16 && out <= 16384;
    };
    int width = 0;
    int height = 0;
    if (!number(text.substr(0, x), width) || !number(text.substr(x + 1), height))
        return std::nullopt;
    return Vec2 { static_cast<float>(width), static_cast<float>(height) };
}

} // namespace norvash
