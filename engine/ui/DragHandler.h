#pragma once

#include "engine/ui/PointerEvent.h"

namespace norvash {

// Implemented by components that follow a dragging pointer (scroll views). A press becomes a
// drag once the pointer has moved a few pixels; from then on the press no longer clicks.
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnBeginDrag(const PointerEvent&) { }
    virtual void OnDrag(const PointerEvent&) { }
    virtual void OnEndDrag(const PointerEvent&) { }
};

} // namespace norvash
