/*
 * Forwards a click to onClick and drops the event's details.
 */
#include "gui/GuiButton.h"

namespace norvash {

void GuiButton::OnPointerClick(const PointerEvent&)
{
    onClick.Invoke();
}

} // namespace norvash
