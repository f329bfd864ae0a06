#include "gui/NumberButton.h"

#include "engine/scene/SceneObject.h"
#include "gui/Number.h"

#include <algorithm>

namespace norvash {

Number* NumberButton::FindNumber() const
{
    SceneObject* parent = Object().Parent();
    return parent ? parent->GetComponentInChildren<Number>(Inactive::Skip) : nullptr;
}

void NumberButton::OnClick()
{
    if (Number* number = FindNumber())
        number->Change(delta);
}

void NumberButton::OnHold()
{
    // The hold's step saturates instead of overflowing 32 bits; Change clamps it to the bounds.
    int64_t step = static_cast<int64_t>(delta) * 1000;
    step = std::clamp<int64_t>(step, INT32_MIN, INT32_MAX);
    if (Number* number = FindNumber())
        number->Change(static_cast<int32_t>(step));
}

} // namespace norvash
