#pragma once

#include "engine/core/Color.h"
#include "engine/core/RectF.h"
#include "engine/core/Vec2.h"
#include "engine/render/Texture.h"

#include <optional>

namespace norvash {

// The 2D drawing surface of a backend, in screen pixels with the origin at the top left and y
// growing downward (the device's own convention; world and canvas code convert). Draws are
// alpha-blended and clipped to the current clip rectangle.
class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    virtual Vec2 ScreenSize() const = 0;
    // Draws the source rectangle of the texture (texels, origin at the top left) into the
    // destination rectangle, tinted by colour (alpha included), mirrored horizontally if asked,
    // scaled with the given filter. The filter is always the caller's to name: a material may
    // choose another than the texture's own, and a backend must honour it.
    virtual void DrawTexture(const Texture& texture, const RectF& source, const RectF& destination, Color tint,
        bool flipX, FilterMode filter)
        = 0;
    virtual void FillRect(const RectF& destination, Color color) = 0;
    // Limits later draws to a rectangle; none removes the limit.
    virtual void SetClip(const std::optional<RectF>& clip) = 0;
};

// Something drawn each frame after the world, in increasing order (the UI canvas is one).
class DrawLayer {
public:
    virtual ~DrawLayer() = default;
    virtual int DrawOrder() const { return 0; }
    virtual void Draw(RenderDevice& device) = 0;
};

} // namespace norvash
