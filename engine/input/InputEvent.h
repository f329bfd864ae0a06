#pragma once

#include "engine/core/Vec2.h"
#include "engine/input/KeyCode.h"

#include <string>

namespace norvash {

// One event as a platform (or an input script) reports it. Pointer positions are screen pixels
// with the origin at the top left, as platforms report them; Input turns them upward.
struct InputEvent {
    enum class Kind { KeyDown, KeyUp, PointerDown, PointerMove, PointerUp, Wheel, Text };
    Kind kind = Kind::KeyDown;
    KeyCode key = KeyCode::None;
    Vec2 position;
    float wheel = 0;
    std::string text;
};

} // namespace norvash
