/*
 * Maps short placement codes to text anchors by searching a fixed table.
 */
#include "gui/PlacementCode.h"

#include <utility>

namespace norvash {

TextAnchor AnchorOfCode(std::string_view code)
{
    static constexpr std::pair<std::string_view, TextAnchor> codes[] = {
        { "lt", TextAnchor::UpperLeft },
        { "t", TextAnchor::UpperCenter },
        { "rt", TextAnchor::UpperRight },
        { "l", TextAnchor::MiddleLeft },
        { "r", TextAnchor::MiddleRight },
        { "lb", TextAnchor::LowerLeft },
        { "b", TextAnchor::LowerCenter },
        { "rb", TextAnchor::LowerRight },
    };
    for (const auto& [name, anchor] : codes)
        if (code == name)
            return anchor;
    // No input is an error: an empty, unknown or differently cased code such as "LT" ends up here,
    // so callers need not check the code first.
    return TextAnchor::MiddleCenter;
}

} // namespace norvash
