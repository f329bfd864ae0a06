#pragma once

#include "engine/platform/sdl/text/FontLibrary.h"
#include "engine/ui/TextRasterizer.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace norvash {

// The desktop text backend: lines broken at spaces to fit the wrapping width (a word wider than
// a line is broken between characters), each line cut into runs of one font (the family's own,
// or the fallback that has the characters), shaped and rasterized by SDL2_ttf.
class SdlTextRasterizer : public TextRasterizer {
public:
    // Installs this backend as the UI's rasterizer, and the SDL clipboard as its clipboard.
    static void Install();

    Vec2 Measure(const TextRequest& request) override;
    TextBitmap Render(const TextRequest& request) override;
    float LineHeight(std::string_view font, float pixelSize) override;

private:
    struct Segment {
        TTF_Font* font;
        std::string text;
        int width;
        // Hebrew, Arabic and the other right-to-left scripts are shaped right to left.
        bool rightToLeft;
    };
    struct Line {
        std::vector<Segment> segments;
        int width = 0;
    };
    std::vector<Line> Layout(const TextRequest& request, FontChain& chain);
    void Runs(std::string_view text, FontChain& chain, std::vector<Segment>& out);
    int Width(std::string_view text, FontChain& chain);
    static int SizeOf(const Segment& segment);
    static SDL_Surface* RenderSegment(const Segment& segment);

    FontLibrary fonts_;
};

} // namespace norvash
