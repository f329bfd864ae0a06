#pragma once

#include "engine/render/Texture.h"
#include "engine/scene/LayoutInput.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutSource.h"
#include "engine/ui/TextRasterizer.h"
#include "engine/ui/UiTypes.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace norvash {

// A UTF-8 text in a rectangle: font family and size (canvas units), colour, one of the nine
// placements, wrapped at the rectangle's width when wrap is set (lines may still run below the
// rectangle). The text is rasterized at the screen's pixel size into a texture that is kept
// until the text, the font, its size, the placement or the wrapping width change; a colour
// change only tints the kept texture. A text of a few screens is rasterized whole; a longer one
// only around the part that the screen and the clip let be seen, and again only when what is
// seen moves out of that part, so that its cost is bounded by the screen, not by its length. Its preferred width is the
// width of the unwrapped text, its preferred height the height of the text wrapped at the width the layout gave it.
// With shrinkToFit, a text that does not fit its rectangle at fontSize is drawn smaller, at the largest size that fits,
// but never below minFontSize.
class UIText : public Graphic, public LayoutSource {
public:
    // The layout inputs: assigning one a different value counts a change (LayoutInputs), so
    // that a canvas needs no check of each text every frame.
    LayoutInput<std::string> text;
    LayoutInput<std::string> font = "sans-serif";
    LayoutInput<float> fontSize = 14;
    LayoutInput<TextAnchor> alignment = TextAnchor::UpperLeft;
    LayoutInput<bool> wrap = true;
    LayoutInput<bool> shrinkToFit = false;
    // Canvas units; 0 or less: half of fontSize.
    LayoutInput<float> minFontSize = 0;

    void DrawGraphic(UiPainter& painter, const RectF& pixels, float scaleFactor) override;
    // Not drawn any more (culled by its canvas): as when drawn out of sight.
    void OnOutOfSight() override { Hide(); }
    void CalculateLayoutInput(Axis axis) override;
    AxisSizes LayoutSizes(Axis axis) const override;
    void HashLayoutInput(LayoutHash& hash) const override
    {
        // Few links in the hash's chain: a canvas checks the texts of its layout whenever a
        // layout input changed anywhere.
        hash.Add(text.Get());
        hash.Add(font.Get());
        hash.Add(uint64_t(std::bit_cast<uint32_t>(fontSize.Get())) << 32 | std::bit_cast<uint32_t>(minFontSize.Get()));
        hash.Add(uint64_t(wrap) | uint64_t(shrinkToFit) << 1 | uint64_t(static_cast<int>(alignment.Get())) << 2);
    }

    // The font size, in canvas units, that the text is drawn at in a rectangle of pixels.
    float FontSizeFor(const RectF& pixels, float scaleFactor);

    // Rasterizations since start-up: a frame of unchanged texts adds none.
    static long RenderCount() { return renders_; }

    // A text that was drawn and is now out of sight (scrolled out of its view, clipped, off
    // the screen) keeps its pixels only while the texts out of sight together keep at most
    // this many bytes, the ones out of sight longest giving theirs back first; a text given
    // back is rasterized again when it is next seen. So a long chat holds the pixels of the
    // lines on screen and of a few screens more, however many lines it keeps.
    static void SetHiddenBudget(size_t bytes);
    static size_t HiddenBudget() { return hiddenBudget_; }
    static size_t HiddenBytes() { return hiddenBytes_; }

    UIText() = default;
    UIText(const UIText& other) = default;
    ~UIText() override;

private:
    static constexpr uint64_t kNeverChecked = ~uint64_t(0);
    // What a measure or a rasterization was made of. The numbers come first, so that a check
    // that finds them changed, or finds no layout input written since, reads one cache line.
    struct Key {
        // The layout input generation (LayoutInputs) at which text and font were last found
        // equal to the key's: while no layout input has been written since, they still are, and
        // a layout of thousands of texts compares none of their strings.
        mutable uint64_t checked = kNeverChecked;
        float pixelSize = 0;
        float wrapWidth = 0;
        TextJustify justify = TextJustify::Left;
        std::string text;
        std::string font;
    };
    // The key of the text as it stands.
    Key KeyOf(float pixelSize, float wrapWidth, TextJustify justify) const
    {
        return { LayoutInputs::Generation(), pixelSize, wrapWidth, justify, text, font };
    }
    bool Matches(const Key& key, float pixelSize, float wrapWidth, TextJustify justify) const;
    Vec2 Measure(float width, float scale) const;

    // Layout input, in canvas units, next to the fields it comes from: a layout of many texts
    // reads few cache lines of each. The preferred width is measured when first asked for, at
    // the scale of the pass.
    float widthScale_ = 1;
    mutable float preferredWidth_ = 0;
    float preferredHeight_ = 0;
    mutable Key measuredWidthKey_;
    Key measuredHeightKey_;

    // A block taller or wider than this many screens is rasterized only around what is seen.
    static constexpr float kWholeScreens = 2;

    // The glyphs in the colour tinted_, for the part window_ of the block (pixels from its top
    // left); the texture starts at bitmapOrigin_.
    std::shared_ptr<Texture> texture_;
    // Out of sight with its pixels: listed in hiddenOrder_ (a copy of the text is not).
    struct Listing {
        bool listed = false;
        size_t bytes = 0;
        std::list<UIText*>::iterator at;
        Listing() = default;
        Listing(const Listing&) { }
        Listing& operator=(const Listing&) { return *this; }
    };
    Listing hidden_;
    void Hide();
    void Unhide();
    // Drops the pixels; the next draw rasterizes.
    void Forget();
    static std::vector<RectF> InkedBands(const TextBitmap& bitmap);
    // Where a windowed texture has ink, in its pixels from its top left (empty: draw it whole).
    std::vector<RectF> inked_;
    static void TrimHidden(size_t bytes);
    // Most recently hidden first.
    static inline std::list<UIText*> hiddenOrder_;
    static inline size_t hiddenBytes_ = 0;
    static inline size_t hiddenBudget_ = size_t(16) << 20;
    Color tinted_;
    RectF window_;
    bool hasWindow_ = false;
    // The rasterizer's mark of a windowed texture's content (0: none).
    uint64_t fingerprint_ = 0;
    Vec2 bitmapOrigin_;
    // The laid-out block's size in pixels, for rendered_.
    Vec2 block_;
    Key rendered_;
    bool hasRendered_ = false;
    // The last fitted size, kept while the text, its font and size and the rectangle stay.
    struct Fit {
        Key key;
        float height = 0;
        float minPixelSize = 0;
        float pixelSize = 0;
    };
    Fit fit_;
    static inline long renders_ = 0;
};

} // namespace norvash
