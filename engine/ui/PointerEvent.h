#pragma once

#include "engine/core/Vec2.h"

namespace norvash {

class SceneObject;

// What a pointer handler learns of the pointer: positions in screen pixels, y growing upward.
struct PointerEvent {
    Vec2 position;
    Vec2 pressPosition;
    // Movement since the previous frame (drags) or the wheel's steps (scrolls, in y).
    Vec2 delta;
    // The object under the pointer (the topmost raycast target), or null.
    SceneObject* hovered = nullptr;
};

} // namespace norvash
