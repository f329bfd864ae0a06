#include "engine/ui/UIText.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace norvash {

namespace {

uint8_t ToByte(float v)
{
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// The glyphs in the text's colour, their alpha kept: the device then blends them without a
// colour stage (a tinted blend costs several times as much per pixel), and a change of colour
// tints the kept pixels again and never rasterizes.
std::shared_ptr<Texture> Tinted(int width, int height, std::vector<uint8_t> rgba, Color color)
{
    uint8_t r = ToByte(color.r), g = ToByte(color.g), b = ToByte(color.b);
    for (size_t p = 0; p + 3 < rgba.size(); p += 4) {
        rgba[p] = r;
        rgba[p + 1] = g;
        rgba[p + 2] = b;
    }
    return Texture::FromPixels(width, height, std::move(rgba));
}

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
    bool changed = !hasRendered_ || !Matches(rendered_, pixelSize, wrapWidth, justify);
    if (changed) {
        Unhide();
        block_ = r->Measure({ text, font, pixelSize, wrapWidth, justify });
        rendered_ = { text, font, pixelSize, wrapWidth, justify };
        hasRendered_ = true;
        texture_ = nullptr;
        hasWindow_ = false;
    }
    if (!(block_.x > 0) || !(block_.y > 0))
        return;

    // The block's place on the screen (y up), and the part of it that can be seen, in pixels
    // from its top left.
    Vec2 f = AnchorFraction(alignment);
    float x = std::round(pixels.x + (pixels.width - block_.x) * f.x);
    float y = std::round(pixels.y + (pixels.height - block_.y) * f.y);
    RectF seen = Intersect(painter.Visible(), { x, y, block_.x, block_.y });
    if (!(seen.width > 0) || !(seen.height > 0)) {
        Hide();
        return;
    }
    Unhide();
    RectF wanted { seen.x - x, y + block_.y - seen.y - seen.height, seen.width, seen.height };

    // A block that fits a few screens is rasterized whole, so that scrolling it costs nothing;
    // a longer one only around what can be seen (half a screen more on each side), and again
    // when what is seen leaves that part.
    auto holds = [](const RectF& outer, const RectF& inner) {
        return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width
            && inner.y + inner.height <= outer.y + outer.height;
    };
    if (!hasWindow_ || !holds(window_, wanted)) {
        RectF screen = painter.Screen();
        float limit = kWholeScreens * std::max(screen.width, screen.height);
        RectF window { 0, 0, block_.x, block_.y };
        TextRequest request { text, font, pixelSize, wrapWidth, justify };
        if (block_.x > limit || block_.y > limit) {
            window = Intersect(window,
                { wanted.x - screen.width / 2, wanted.y - screen.height / 2, wanted.width + screen.width,
                    wanted.height + screen.height });
            request.windowPosition = { window.x, window.y };
            request.windowSize = { window.width, window.height };
        }
        TextBitmap bitmap = r->Render(request);
        ++renders_;
        texture_ = bitmap.width > 0 && bitmap.height > 0
            ? Tinted(bitmap.width, bitmap.height, std::move(bitmap.rgba), color)
            : nullptr;
        tinted_ = color;
        bitmapOrigin_ = { static_cast<float>(bitmap.left), static_cast<float>(bitmap.top) };
        window_ = window;
        hasWindow_ = true;
    }
    if (!texture_)
        return;
    if (tinted_.r != color.r || tinted_.g != color.g || tinted_.b != color.b) {
        texture_ = Tinted(texture_->Width(), texture_->Height(), texture_->Pixels(), color);
        tinted_ = color;
    }
    float w = static_cast<float>(texture_->Width());
    float h = static_cast<float>(texture_->Height());
    painter.DrawTexture(*texture_, { 0, 0, w, h }, { x + bitmapOrigin_.x, y + block_.y - bitmapOrigin_.y - h, w, h },
        Color { 1, 1, 1, color.a });
}

UIText::~UIText()
{
    Unhide();
}

void UIText::Hide()
{
    if (hidden_.listed || !texture_)
        return;
    hiddenOrder_.push_front(this);
    hidden_.listed = true;
    hidden_.at = hiddenOrder_.begin();
    hidden_.bytes = size_t(texture_->Width()) * size_t(texture_->Height()) * 4;
    hiddenBytes_ += hidden_.bytes;
    TrimHidden(hiddenBudget_);
}

void UIText::Unhide()
{
    if (!hidden_.listed)
        return;
    hiddenOrder_.erase(hidden_.at);
    hidden_.listed = false;
    hiddenBytes_ -= hidden_.bytes;
}

void UIText::TrimHidden(size_t bytes)
{
    while (hiddenBytes_ > bytes && !hiddenOrder_.empty()) {
        UIText* oldest = hiddenOrder_.back();
        oldest->Unhide();
        // The device copy goes with the texture.
        oldest->texture_ = nullptr;
        oldest->hasWindow_ = false;
    }
}

void UIText::SetHiddenBudget(size_t bytes)
{
    hiddenBudget_ = bytes;
    TrimHidden(hiddenBudget_);
}

} // namespace norvash
