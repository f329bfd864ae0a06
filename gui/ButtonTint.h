#pragma once

#include "engine/core/Color.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerHandler.h"

namespace norvash {

class UIImage;

// Shows the pointer's state on a pressable object's background, the UI image on its own
// object: pressedColor while a press that began on the object is held over it, hoverColor while
// a mouse pointer rests on it with nothing held, and the image's own colour otherwise. A touch
// screen shows no hover, since a lifted finger leaves the pointer where it last touched. It
// only looks: the node beside it still handles the press.
class ButtonTint : public Component, public PointerHandler {
public:
    Color hoverColor;
    Color pressedColor;

    void Awake() override;
    void OnPointerDown(const PointerEvent& event) override;
    void OnPointerUp(const PointerEvent& event) override;
    void OnPointerEnter(const PointerEvent& event) override;
    void OnPointerExit(const PointerEvent& event) override;

private:
    void Apply();

    Color normal_;
    bool over_ = false;
    bool pressed_ = false;
};

} // namespace norvash
