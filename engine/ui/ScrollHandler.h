#pragma once

#include "engine/ui/PointerEvent.h"

namespace norvash {

// Implemented by components that take the mouse wheel over them (scroll views).
class ScrollHandler {
public:
    virtual ~ScrollHandler() = default;
    virtual void OnScroll(const PointerEvent&) = 0;
};

} // namespace norvash
