#pragma once

#include "engine/core/Color.h"
#include "engine/core/RectF.h"
#include "engine/render/RenderDevice.h"

#include <optional>

namespace norvash {

class Texture;
RectF Intersect(const RectF& a, const RectF& b);

// Draws UI graphics through the render device. UI code works in screen pixels with y growing
// upward from the bottom edge (as canvas units do); the painter flips to the device's
// top-left origin and keeps the current clip rectangle.
class UiPainter {
public:
    UiPainter(RenderDevice& device, float screenHeight)
        : device_(device)
        , screenHeight_(screenHeight)
    { }

    void FillRect(const RectF& pixels, Color color);
    // source: texels with the origin at the bottom left, as sprite rectangles are.
    void DrawTexture(const Texture& texture, const RectF& source, const RectF& pixels, Color tint);
    // Limits later draws to the intersection of the current clip and pixels; returns the clip
    // that was in force, for RestoreClip.
    std::optional<RectF> PushClip(const RectF& pixels);
    void RestoreClip(const std::optional<RectF>& clip);
    RectF Screen() const { return { 0, 0, device_.ScreenSize().x, screenHeight_ }; }
    // What later draws can reach: the screen, narrowed by the clip.
    RectF Visible() const { return clip_ ? Intersect(*clip_, Screen()) : Screen(); }

    RectF ToDevice(const RectF& pixels) const
    {
        return { pixels.x, screenHeight_ - pixels.y - pixels.height, pixels.width, pixels.height };
    }

private:
    RenderDevice& device_;
    float screenHeight_;
    std::optional<RectF> clip_;
};

// The overlap of two rectangles (empty when they do not meet).
RectF Intersect(const RectF& a, const RectF& b);

} // namespace norvash
