#pragma once

#include "engine/ui/PointerEvent.h"

namespace norvash {

// Implemented by components that react to the pointer. The event system delivers each event to
// the nearest component up the hierarchy, from the object under the pointer, that implements
// this interface: down when the pointer is pressed over it, up when that press ends (wherever
// the pointer is), click when the press ends over the same handler it began on (and no drag
// took it over), enter when the pointer comes over its object or its children, exit when it
// leaves them.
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
