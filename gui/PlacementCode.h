#pragma once

#include "engine/ui/UiTypes.h"

#include <string_view>

namespace norvash {

// The alignment a placement code names, compared exactly: "lt", "t", "rt", "l", "r", "lb", "b",
// "rb"; anything else is the centre. "calign" lower-cases its code first, "talign" does not.
TextAnchor AnchorOfCode(std::string_view code);

} // namespace norvash
