#pragma once

namespace norvash {

// Registers the sprite players, the loading screen and the life bar with the component
// registry, so that templates may name them and copies keep their references.
void RegisterAssetComponents();

} // namespace norvash
