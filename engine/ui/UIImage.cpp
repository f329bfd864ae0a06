/*
 * Works out which part of a rectangle an image covers and draws it. Place fits the sprite's
 * proportions first and cuts the fill second, so the fill fraction applies to the fitted picture,
 * not to the whole rectangle. DrawGraphic paints that placement as a texture or a plain colour,
 * while LayoutSizes reports the sprite's own size, whatever the fill.
 */
#include "engine/ui/UIImage.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>

namespace norvash {

void UIImage::SetFillAmount(float amount)
{
    fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

UIImage::Placement UIImage::Place(const RectF& pixels) const
{
    RectF dest = pixels;
    RectF src = sprite ? sprite.rect : RectF { 0, 0, 1, 1 };
    if (preserveAspect && sprite && src.width > 0 && src.height > 0 && dest.width > 0 && dest.height > 0) {
        float aspect = src.width / src.height;
        // The rectangle is wider than the sprite's shape: 200 by 100 texels in 300 by 100 pixels
        // stay 200 wide and move in by 50.
        if (dest.width / dest.height > aspect) {
            float w = dest.height * aspect;
            dest.x += (dest.width - w) / 2;
            dest.width = w;
        } else {
            float h = dest.width / aspect;
            dest.y += (dest.height - h) / 2;
            dest.height = h;
        }
    }
    if (type == Type::Filled) {
        // Clamped again because fillAmount can be set without SetFillAmount.
        float f = std::clamp(fillAmount, 0.0f, 1.0f);
        if (fillMethod == FillMethod::Horizontal) {
            float cut = dest.width * (1 - f);
            // Source and target lose the same fraction, so a part-filled sprite is cropped, not
            // squashed: at 0.25, 200 pixels become 50.
            float srcCut = src.width * (1 - f);
            if (fillOrigin == FillOrigin::Right) {
                dest.x += cut;
                src.x += srcCut;
            }
            dest.width -= cut;
            src.width -= srcCut;
        } else {
            float cut = dest.height * (1 - f);
            float srcCut = src.height * (1 - f);
            if (fillOrigin == FillOrigin::Top) {
                dest.y += cut;
                src.y += srcCut;
            }
            dest.height -= cut;
            src.height -= srcCut;
        }
    }
    return { dest, src };
}

void UIImage::DrawGraphic(UiPainter& painter, const RectF& pixels, float)
{
    Placement p = Place(pixels);
    if (p.pixels.width <= 0 || p.pixels.height <= 0)
        return;
    if (sprite)
        painter.DrawTexture(*sprite.texture, p.source, p.pixels, SpriteColor());
    else
        painter.FillRect(p.pixels, color);
}

AxisSizes UIImage::LayoutSizes(Axis axis) const
{
    if (!sprite)
        return {};
    float scale = LayoutRebuilder::PassScale();
    return { 0, AxisOf(sprite.rect.Size(), axis) / scale, 0 };
}

} // namespace norvash
