#pragma once

#include "engine/scene/Component.h"

namespace norvash {

// Clips the drawing of its object's children to the object's rectangle, and hides the parts
// outside it from the pointer (a scroll view's viewport carries one).
class RectMask : public Component { };

} // namespace norvash
