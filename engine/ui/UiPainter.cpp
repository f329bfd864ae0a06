/*
 * Clips and flips UI drawing before handing it to the render device. The stored clip stays in
 * bottom-up pixels and is converted only on its way to the device.
 */
#include "engine/ui/UiPainter.h"

#include "engine/render/Texture.h"

#include <algorithm>

namespace norvash {

RectF Intersect(const RectF& a, const RectF& b)
{
    float x0 = std::max(a.x, b.x);
    float y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width);
    float y1 = std::min(a.y + a.height, b.y + b.height);
    // Clamped so that separate rectangles give a zero size, never a negative one: spans 0 to 10
    // and 20 to 30 give x 20, width 0.
    return { x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0) };
}

void UiPainter::FillRect(const RectF& pixels, Color color)
{
    if (color.a <= 0 || pixels.width <= 0 || pixels.height <= 0)
        return;
    device_.FillRect(ToDevice(pixels), color);
}

void UiPainter::DrawTexture(const Texture& texture, const RectF& source, const RectF& pixels, Color tint)
{
    if (tint.a <= 0 || pixels.width <= 0 || pixels.height <= 0 || source.width <= 0 || source.height <= 0)
        return;
    // Texel rows are flipped too: in a texture 64 high, a source at y 0 with height 16 starts at
    // row 48.
    RectF topDown { source.x, texture.Height() - source.y - source.height, source.width, source.height };
    device_.DrawTexture(texture, topDown, ToDevice(pixels), tint, false, texture.Filter());
}

std::optional<RectF> UiPainter::PushClip(const RectF& pixels)
{
    std::optional<RectF> previous = clip_;
    clip_ = previous ? Intersect(*previous, pixels) : pixels;
    device_.SetClip(ToDevice(*clip_));
    return previous;
}

void UiPainter::RestoreClip(const std::optional<RectF>& clip)
{
    clip_ = clip;
    device_.SetClip(clip ? std::optional<RectF>(ToDevice(*clip)) : std::nullopt);
}

} // namespace norvash
