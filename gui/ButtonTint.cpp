/*
 * Keeps two flags, pointer over and pressed, and recolours the image from them after each pointer
 * event.
 */
#include "gui/ButtonTint.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIImage.h"

namespace norvash {

void ButtonTint::Awake()
{
    // Taken once: a colour given to the image later is overwritten by this one at the next pointer
    // event.
    if (auto* image = Object().GetComponent<UIImage>())
        normal_ = image->color;
}

void ButtonTint::OnPointerDown(const PointerEvent&)
{
    pressed_ = true;
    Apply();
}

void ButtonTint::OnPointerUp(const PointerEvent&)
{
    pressed_ = false;
    Apply();
}

void ButtonTint::OnPointerEnter(const PointerEvent&)
{
    over_ = true;
    Apply();
}

void ButtonTint::OnPointerExit(const PointerEvent&)
{
    over_ = false;
    Apply();
}

void ButtonTint::Apply()
{
    auto* image = Object().GetComponent<UIImage>();
    if (!image)
        return;
    // A press dragged off the object shows the normal colour, and the pressed one again if the
    // pointer returns before release.
    if (over_ && pressed_)
        image->color = pressedColor;
    else if (over_ && !pressed_ && EventSystem::PointerHovers())
        image->color = hoverColor;
    else
        image->color = normal_;
}

} // namespace norvash
