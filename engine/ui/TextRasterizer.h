#pragma once

#include "engine/core/Vec2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace norvash {

enum class TextJustify { Left, Center, Right };

// What to lay out: UTF-8 text in a font family (a fontconfig name such as "sans-serif") at a
// size in pixels, wrapped at wrapWidth pixels (0: only at line breaks), lines justified inside
// the widest line.
struct TextRequest {
    std::string_view text;
    std::string_view font = "sans-serif";
    float pixelSize = 16;
    float wrapWidth = 0;
    TextJustify justify = TextJustify::Left;
    // For Render: the part of the laid-out block that is wanted, in pixels from the block's top
    // left; a window without area (the default) wants the whole block. A long text is drawn
    // through a window the size of what can be seen, so that its cost is bounded by the screen.
    Vec2 windowPosition { 0, 0 };
    Vec2 windowSize { 0, 0 };
};

// Rendered text: white glyphs whose alpha is their coverage (the caller tints them), RGBA8 rows
// from the top down. Empty text gives a bitmap of width 0 and the height of one line. The
// bitmap covers at least the wanted window of the block (whole lines of it) and starts at
// (left, top) of the block.
struct TextBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<uint8_t> rgba;
};

// Turns text into pixels. The platform installs one (the SDL backend uses SDL2_ttf with
// HarfBuzz, and fontconfig to find fonts, falling back glyph by glyph to fonts that have the
// characters the first lacks). Without one, texts measure as empty and draw nothing.
class TextRasterizer {
public:
    virtual ~TextRasterizer() = default;
    // The size of the laid-out block in pixels.
    virtual Vec2 Measure(const TextRequest& request) = 0;
    virtual TextBitmap Render(const TextRequest& request) = 0;
    // A mark of what Render would draw for the request (its window's lines, their texts and
    // places): two requests with the same nonzero mark draw the same bitmap, so a long text
    // that changes outside what is seen keeps its pixels. 0: not known, render.
    virtual uint64_t Fingerprint(const TextRequest&) { return 0; }
    // The height of one line in pixels.
    virtual float LineHeight(std::string_view font, float pixelSize) = 0;

    static void Install(std::unique_ptr<TextRasterizer> rasterizer);
    static TextRasterizer* Current() { return current_.get(); }

private:
    static inline std::unique_ptr<TextRasterizer> current_;
};

} // namespace norvash
