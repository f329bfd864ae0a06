#pragma once

namespace norvash {

// Registers the UI toolkit's component kinds with their template names and fields: Canvas,
// UIImage, UIText, RectMask, HorizontalLayoutGroup, VerticalLayoutGroup, GridLayoutGroup,
// ContentSizeFitter, LayoutElement, InputField, Dropdown, ScrollView. Call once at start-up
// (after the render layer's registration); calling it again does nothing.
void RegisterUiComponents();

} // namespace norvash
