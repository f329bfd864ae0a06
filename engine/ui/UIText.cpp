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
    if (key.pixelSize != pixelSize || key.wrapWidth != wrapWidth || key.justify != justify)
        return false;
    uint64_t now = LayoutInputs::Generation();
    if (key.checked == now)
        return true;
    if (key.text != text.Get() || key.font != font.Get())
        return false;
    key.checked = now;
    return true;
}

Vec2 UIText::Measure(float width, float s) const
{
    TextRasterizer* r = TextRasterizer::Current();
    if (!r || text.empty())
        return { 0, 0 };
    Vec2 px = r->Measure({ text.Get(), font.Get(), fontSize * s, width > 0 ? width * s : 0, JustifyOf(alignment) });
    return px / s;
}

void UIText::CalculateLayoutInput(Axis axis)
{
    float s = LayoutRebuilder::PassScale();
    float pixelSize = fontSize * s;
    if (axis == Axis::Horizontal) {
        // Measured when asked for: the width of a long text unwrapped is a whole line of it
        // shaped, and most texts are sized by their parent, never by that width.
        widthScale_ = s;
        return;
    }
    float width = wrap && HasObject() && Object().HasRect() ? Object().GetRect().computed.width : 0;
    if (width <= 0)
        width = 0;
    if (!Matches(measuredHeightKey_, pixelSize, width, TextJustify::Left)) {
        preferredHeight_ = Measure(width, s).y;
        measuredHeightKey_ = KeyOf(pixelSize, width, TextJustify::Left);
    }
}

AxisSizes UIText::LayoutSizes(Axis axis) const
{
    if (axis == Axis::Vertical)
        return { 0, preferredHeight_, 0 };
    float pixelSize = fontSize * widthScale_;
    if (!Matches(measuredWidthKey_, pixelSize, 0, TextJustify::Left)) {
        preferredWidth_ = Measure(0, widthScale_).x;
        measuredWidthKey_ = KeyOf(pixelSize, 0, TextJustify::Left);
    }
    return { 0, preferredWidth_, 0 };
}

float UIText::FontSizeFor(const RectF& pixels, float scaleFactor)
{
    float pixelSize = fontSize * scaleFactor;
    TextRasterizer* r = TextRasterizer::Current();
    if (!shrinkToFit || !r || text.empty())
        return fontSize;
    float width = std::round(pixels.width), height = std::round(pixels.height);
    float floor = (minFontSize > 0 ? minFontSize.Get() : fontSize / 2) * scaleFactor;
    TextJustify justify = JustifyOf(alignment);
    if (!Matches(fit_.key, pixelSize, width, justify) || fit_.height != height || fit_.minPixelSize != floor) {
        // Down in steps of a twelfth: a handful of measures, once per change of text or size.
        // A wrapped text fits only if no word of it has to break across lines.
        auto wordsFit = [&](float size) {
            if (!wrap)
                return true;
            std::string_view rest = text.Get();
            while (!rest.empty()) {
                size_t end = rest.find_first_of(" \n");
                std::string_view word = rest.substr(0, end);
                if (!word.empty() && r->Measure({ word, font.Get(), size, 0, justify }).x > width + 0.5f)
                    return false;
                rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            }
            return true;
        };
        float size = pixelSize;
        for (;;) {
            Vec2 m = r->Measure({ text.Get(), font.Get(), size, wrap ? width : 0, justify });
            if ((m.x <= width + 0.5f && m.y <= height + 0.5f && wordsFit(size)) || size <= floor)
                break;
            size = std::max(floor, std::floor(size * 11 / 12));
        }
        fit_ = { KeyOf(pixelSize, width, justify), height, floor, size };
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
        block_ = r->Measure({ text.Get(), font.Get(), pixelSize, wrapWidth, justify });
        rendered_ = KeyOf(pixelSize, wrapWidth, justify);
        hasRendered_ = true;
        // A windowed text may keep its pixels if what its window holds stays the same.
        if (!hasWindow_ || !fingerprint_ || !(block_.x > 0) || !(block_.y > 0))
            Forget();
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
        if (changed)
            Forget();
        Hide();
        return;
    }
    Unhide();
    RectF wanted { seen.x - x, y + block_.y - seen.y - seen.height, seen.width, seen.height };

    // A block that fits a few screens is rasterized whole, so that scrolling it costs nothing;
    // a longer one only around what can be seen, and again when what is seen leaves that part.
    // Around it lies half a screen more on each side when what is seen moved; a change of the
    // text rasterizes only what is seen (a text that changes often is seldom scrolled between).
    auto holds = [](const RectF& outer, const RectF& inner) {
        return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width
            && inner.y + inner.height <= outer.y + outer.height;
    };
    if (changed && hasWindow_) {
        // The kept pixels stay while the window still holds what is seen and would be drawn
        // the same: a long text changed outside what is seen (a line added at the end of a
        // log read in the middle) is not rasterized again.
        TextRequest request { text.Get(), font.Get(), pixelSize, wrapWidth, justify, { window_.x, window_.y },
            { window_.width, window_.height } };
        if (!holds(window_, wanted) || r->Fingerprint(request) != fingerprint_)
            Forget();
    }
    if (!hasWindow_ || !holds(window_, wanted)) {
        RectF screen = painter.Screen();
        float limit = kWholeScreens * std::max(screen.width, screen.height);
        RectF window { 0, 0, block_.x, block_.y };
        TextRequest request { text.Get(), font.Get(), pixelSize, wrapWidth, justify };
        bool windowed = block_.x > limit || block_.y > limit;
        if (windowed) {
            float mx = changed ? 0 : screen.width / 2, my = changed ? 0 : screen.height / 2;
            window = Intersect(window, { wanted.x - mx, wanted.y - my, wanted.width + 2 * mx, wanted.height + 2 * my });
            request.windowPosition = { window.x, window.y };
            request.windowSize = { window.width, window.height };
        }
        TextBitmap bitmap = r->Render(request);
        ++renders_;
        inked_.clear();
        if (windowed)
            inked_ = InkedBands(bitmap);
        texture_ = bitmap.width > 0 && bitmap.height > 0
            ? Tinted(bitmap.width, bitmap.height, std::move(bitmap.rgba), color)
            : nullptr;
        tinted_ = color;
        bitmapOrigin_ = { static_cast<float>(bitmap.left), static_cast<float>(bitmap.top) };
        window_ = window;
        hasWindow_ = true;
        fingerprint_ = windowed ? r->Fingerprint(request) : 0;
    }
    if (!texture_)
        return;
    if (tinted_.r != color.r || tinted_.g != color.g || tinted_.b != color.b) {
        texture_ = Tinted(texture_->Width(), texture_->Height(), texture_->Pixels(), color);
        tinted_ = color;
    }
    float w = static_cast<float>(texture_->Width());
    float h = static_cast<float>(texture_->Height());
    RectF at { x + bitmapOrigin_.x, y + block_.y - bitmapOrigin_.y - h, w, h };
    if (inked_.empty()) {
        painter.DrawTexture(*texture_, { 0, 0, w, h }, at, Color { 1, 1, 1, color.a });
        return;
    }
    // A long text's window is drawn only where it has ink: the blank between lines and beside
    // short lines costs a blend per pixel too.
    RectF visible = painter.Visible();
    for (const RectF& band : inked_) {
        RectF to { at.x + band.x, at.y + h - band.y - band.height, band.width, band.height };
        if (band.width > 0 && to.y < visible.y + visible.height && to.y + to.height > visible.y)
            painter.DrawTexture(*texture_, { band.x, h - band.y - band.height, band.width, band.height }, to,
                Color { 1, 1, 1, color.a });
    }
}

std::vector<RectF> UIText::InkedBands(const TextBitmap& bitmap)
{
    // Runs of rows with ink, each as wide as the ink of its rows (rows from the top).
    std::vector<RectF> bands;
    int top = -1, left = 0, right = 0;
    for (int y = 0; y <= bitmap.height; ++y) {
        int first = bitmap.width, last = -1;
        if (y < bitmap.height) {
            const uint8_t* row = &bitmap.rgba[static_cast<size_t>(y) * bitmap.width * 4];
            for (int x = 0; x < bitmap.width; ++x)
                if (row[x * 4 + 3]) {
                    first = std::min(first, x);
                    last = x;
                }
        }
        if (last >= 0) {
            if (top < 0) {
                top = y;
                left = first;
                right = last + 1;
            }
            left = std::min(left, first);
            right = std::max(right, last + 1);
        } else if (top >= 0) {
            bands.push_back({ float(left), float(top), float(right - left), float(y - top) });
            top = -1;
        }
    }
    // Nothing inked: one empty band keeps the texture from being drawn at all.
    if (bands.empty())
        bands.push_back({ 0, 0, 0, 0 });
    return bands;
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

void UIText::Forget()
{
    texture_ = nullptr;
    hasWindow_ = false;
    fingerprint_ = 0;
    inked_.clear();
}

void UIText::TrimHidden(size_t bytes)
{
    while (hiddenBytes_ > bytes && !hiddenOrder_.empty()) {
        UIText* oldest = hiddenOrder_.back();
        oldest->Unhide();
        // The device copy goes with the texture.
        oldest->Forget();
    }
}

void UIText::SetHiddenBudget(size_t bytes)
{
    hiddenBudget_ = bytes;
    TrimHidden(hiddenBudget_);
}

} // namespace norvash
