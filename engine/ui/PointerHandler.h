#pragma once

#include "engine/ui/PointerEvent.h"

namespace norvash {

// Implemented by components that react to the pointer. The event system delivers each event to
// the nearest object up the hierarchy, from the object under the pointer, that carries such a
// component, and there to every enabled one in component order (a button's node and the look
// of its press both hear it): down when the pointer is pressed over it, up when that press ends
// (wherever the pointer is), click when the press ends over the same object it began on (and no
// drag took it over), enter when the pointer comes over its object or its children, exit when
// it leaves them.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEvent&) { }
    virtual void OnPointerUp(const PointerEvent&) { }
    virtual void OnPointerClick(const PointerEvent&) { }
    virtual void OnPointerEnter(const PointerEvent&) { }
    virtual void OnPointerExit(const PointerEvent&) { }
};

} // namespace norvash
