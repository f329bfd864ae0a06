#pragma once

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutSource.h"
#include "engine/ui/TextRasterizer.h"
#include "engine/ui/UiTypes.h"

#include <memory>
#include <string>

namespace norvash {

// A UTF-8 text in a rectangle: font family and size (canvas units), colour, one of the nine
// placements, wrapped at the rectangle's width when wrap is set (lines may still run below the
// rectangle). The text is rasterized at the screen's pixel size into a texture that is kept
// until the text, the font, its size, the placement or the wrapping width change; a colour
// change only tints the kept texture. Its preferred width is the width of the unwrapped text,
// its preferred height the height of the text wrapped at the width the layout gave it.
class UIText : public Graphic, public LayoutSource {
public:
    std::string text;
    std::string font = "sans-serif";
    float fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;

    void DrawGraphic(UiPainter& painter, const RectF& pixels, float scaleFactor) override;
    void CalculateLayoutInput(Axis axis) override;
    AxisSizes LayoutSizes(Axis axis) const override;
    void HashLayoutInput(LayoutHash& hash) const override
    {
        hash.Add(text);
        hash.Add(font);
        hash.Add(fontSize);
        hash.Add(wrap);
        hash.Add(static_cast<int>(alignment));
    }

    // Rasterizations since start-up: a frame of unchanged texts adds none.
    static long RenderCount() { return renders_; }

private:
    struct Key {
        std::string text;
        std::string font;
        float pixelSize = 0;
        float wrapWidth = 0;
        TextJustify justify = TextJustify::Left;
    };
    bool Matches(const Key& key, float pixelSize, float wrapWidth, TextJustify justify) const;
    Vec2 Measure(float width, float scale) const;

    std::shared_ptr<Texture> texture_;
    Key rendered_;
    bool hasRendered_ = false;
    // Layout input, in canvas units.
    Key measuredWidthKey_;
    Key measuredHeightKey_;
    float preferredWidth_ = 0;
    float preferredHeight_ = 0;
    static inline long renders_ = 0;
};

} // namespace norvash
