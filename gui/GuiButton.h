#pragma once

#include "engine/scene/Action.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerHandler.h"

namespace norvash {

// A plain pressable part of a node's template that is not a node itself (a menu's back and
// close buttons): a click on its object raises onClick, which the template binds to a method
// of the node, and reports nothing on its own.
class GuiButton : public Component, public PointerHandler {
public:
    Action onClick;

    void OnPointerClick(const PointerEvent& event) override;
};

} // namespace norvash
