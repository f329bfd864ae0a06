#include "engine/ui/UIText.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/UiPainter.h"

#include <cmath>

namespace norvash {

namespace {

TextJustify JustifyOf(TextAnchor anchor)
{
    float fx = AnchorFraction(anchor).x;
    return fx == 0 ? TextJustify::Left : fx == 1 ? TextJustify::Right : TextJustify::Center;
}

} // namespace

bool UIText::Matches(const Key& key, float pixelSize, float wrapWidth, TextJustify justify) const
{
    return key.pixelSize == pixelSize && key.wrapWidth == wrapWidth && key.justify == justify && key.text == text
        && key.font == font;
}

Vec2 UIText::Measure(float width, float s) const
{
    TextRasterizer* r = TextRasterizer::Current();
    if (!r || text.empty())
        return { 0, 0 };
    Vec2 px = r->Measure({ text, font, fontSize * s, width > 0 ? width * s : 0, JustifyOf(alignment) });
    return px / s;
}

void UIText::CalculateLayoutInput(Axis axis)
{
    float s = LayoutRebuilder::PassScale();
    float pixelSize = fontSize * s;
    if (axis == Axis::Horizontal) {
        if (!Matches(measuredWidthKey_, pixelSize, 0, TextJustify::Left)) {
            preferredWidth_ = Measure(0, s).x;
            measuredWidthKey_ = { text, font, pixelSize, 0, TextJustify::Left };
        }
        return;
    }
    float width = wrap && HasObject() && Object().HasRect() ? Object().GetRect().computed.width : 0;
    if (width <= 0)
        width = 0;
    if (!Matches(measuredHeightKey_, pixelSize, width, TextJustify::Left)) {
        preferredHeight_ = Measure(width, s).y;
        measuredHeightKey_ = { text, font, pixelSize, width, TextJustify::Left };
    }
}

AxisSizes UIText::LayoutSizes(Axis axis) const
{
    return { 0, axis == Axis::Horizontal ? preferredWidth_ : preferredHeight_, 0 };
}

void UIText::DrawGraphic(UiPainter& painter, const RectF& pixels, float scaleFactor)
{
    TextRasterizer* r = TextRasterizer::Current();
    if (!r || text.empty())
        return;
    float pixelSize = fontSize * scaleFactor;
    // Whole pixels, so that a rectangle moving by a fraction does not rasterize again.
    float wrapWidth = wrap ? std::round(pixels.width) : 0;
    TextJustify justify = JustifyOf(alignment);
    if (!hasRendered_ || !Matches(rendered_, pixelSize, wrapWidth, justify)) {
        TextBitmap bitmap = r->Render({ text, font, pixelSize, wrapWidth, justify });
        ++renders_;
        texture_ = bitmap.width > 0 && bitmap.height > 0
            ? Texture::FromPixels(bitmap.width, bitmap.height, std::move(bitmap.rgba))
            : nullptr;
        rendered_ = { text, font, pixelSize, wrapWidth, justify };
        hasRendered_ = true;
    }
    if (!texture_)
        return;
    float w = static_cast<float>(texture_->Width());
    float h = static_cast<float>(texture_->Height());
    Vec2 f = AnchorFraction(alignment);
    float x = std::round(pixels.x + (pixels.width - w) * f.x);
    float y = std::round(pixels.y + (pixels.height - h) * f.y);
    painter.DrawTexture(*texture_, { 0, 0, w, h }, { x, y, w, h }, color);
}

} // namespace norvash
