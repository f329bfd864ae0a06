#pragma once

namespace norvash {

// Registers the GUI node kinds, the setters and the layout helpers with the component
// registry, so that the GUI templates may name them and copies keep their references.
void RegisterGuiComponents();

} // namespace norvash
