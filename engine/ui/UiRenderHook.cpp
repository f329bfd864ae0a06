/*
 * Both functions ignore the layer passed and keep no pointer to it.
 */
#include "engine/ui/UiRenderHook.h"

namespace norvash {

void UiRenderHook::AddLayer(DrawLayer*) {}
void UiRenderHook::RemoveLayer(DrawLayer*) {}

} // namespace norvash
