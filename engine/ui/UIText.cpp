#include "engine/ui/UIText.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>
#include <cmath>
#include <string_view>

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

float UIText::FontSizeFor(const RectF& pixels, float scaleFactor)
{
    float pixelSize = fontSize * scaleFactor;
    TextRasterizer* r = TextRasterizer::Current();
    if (!shrinkToFit || !r || text.empty())
        return fontSize;
    float width = std::round(pixels.width), height = std::round(pixels.height);
    float floor = (minFontSize > 0 ? minFontSize : fontSize / 2) * scaleFactor;
    TextJustify justify = JustifyOf(alignment);
    if (!Matches(fit_.key, pixelSize, width, justify) || fit_.height != height || fit_.minPixelSize != floor) {
        // Down in steps of a twelfth: a handful of measures, once per change of text or size.
        // A wrapped text fits only if no word of it has to break across lines.
        auto wordsFit = [&](float size) {
            if (!wrap)
                return true;
            std::string_view rest = text;
            while (!rest.empty()) {
                size_t end = rest.find_first_of(" \n");
                std::string_view word = rest.substr(0, end);
                if (!word.empty() && r->Measure({ word, font, size, 0, justify }).x > width + 0.5f)
                    return false;
                rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            }
            return true;
        };
        float size = pixelSize;
        for (;;) {
            Vec2 m = r->Measure({ text, font, size, wrap ? width : 0, justify });
            if ((m.x <= width + 0.5f && m.y <= height + 0.5f && wordsFit(size)) || size <= floor)
                break;
            size = std::max(floor, std::floor(size * 11 / 12));
        }
        fit_ = { { text, font, pixelSize, width, justify }, height, floor, size };
    }
    return fit_.pixelSize / scaleFactor;
}

void UIText::DrawGraphic(UiPainter& painter, const RectF& pixels, float scaleFactor)
{
    TextRasterizer* r = TextRasterizer::Current();
    if (!r || text.empty())
        return;
    float pixelSize = shrinkToFit ? FontSizeFor(pixels, scaleFactor) * scaleFactor : fontSize * scaleFactor;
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
