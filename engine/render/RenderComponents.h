#pragma once

namespace norvash {

// Registers Camera and SpriteRenderer with their fields, for templates and copies.
void RegisterRenderComponents();

} // namespace norvash
