#pragma once

#include "engine/core/Color.h"
#include "engine/core/RectF.h"
#include "engine/render/Texture.h"

namespace norvash {

// One prepared world draw: device coordinates (pixels from the top left), ready for
// RenderDevice::DrawTexture.
struct SpriteDraw {
    const Texture* texture = nullptr;
    // Texels, origin at the top left of the texture.
    RectF source;
    // Pixels, origin at the top left of the screen, edges on whole pixels.
    RectF destination;
    Color tint;
    bool flipX = false;
    FilterMode filter = FilterMode::Bilinear;
};

} // namespace norvash
