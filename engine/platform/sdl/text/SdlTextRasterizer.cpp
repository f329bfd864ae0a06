#include "engine/platform/sdl/text/SdlTextRasterizer.h"

#include "engine/core/Utf8.h"
#include "engine/platform/sdl/text/FontLibrary.h"
#include "engine/ui/Clipboard.h"
#include "engine/ui/TextRasterizer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace norvash {

namespace {

// Lines broken at spaces to fit the wrapping width (a word wider than a line is broken between
// characters), each line cut into runs of one font (the family's own, or the fallback that has
// the characters), shaped and rasterized by SDL2_ttf.
class SdlTextBackend : public TextRasterizer {
public:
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
        // The ISO 15924 code of a script whose letters change with their neighbours (Arabic
        // letters join, Indic vowels attach), for the shaper; null for the others.
        const char* script;
    };
    struct Line {
        std::vector<Segment> segments;
        int width = 0;
    };
    std::vector<Line> Layout(const TextRequest& request, FontChain& chain);
    // A text is measured for the layout and then rendered at the same size and width, and a
    // long one takes milliseconds to break into lines: the last few layouts are kept.
    const std::vector<Line>& LaidOut(const TextRequest& request, FontChain& chain);
    void Runs(std::string_view text, FontChain& chain, std::vector<Segment>& out);
    int Width(std::string_view text, FontChain& chain);
    static int SizeOf(const Segment& segment);
    static SDL_Surface* RenderSegment(const Segment& segment);
    // The part of a left-to-right run that reaches the pixels [left, right) of its own
    // advance, in part with its offset, or the run itself when it is all needed.
    static const Segment* VisiblePart(const Segment& segment, int left, int right, Segment& part, int& offset);

    FontLibrary fonts_;
    struct Laid {
        std::string text;
        std::string font;
        float pixelSize;
        float wrapWidth;
        std::vector<Line> lines;
    };
    std::vector<Laid> laidOut_;
};

// Decodes one character at i and moves i past it; a malformed sequence reads as U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& i)
{
    Utf8::Decoded d = Utf8::Decode(s, i);
    i += d.length;
    return d.codePoint;
}

bool IsRightToLeft(char32_t c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// The scripts that need the shaper to know them: without its script a run of Arabic is drawn
// as separate letters. Null for a character of any other script.
const char* ShapedScript(char32_t c)
{
    struct Range {
        char32_t first, last;
        const char* script;
    };
    static constexpr Range ranges[] = {
        { 0x0590, 0x05FF, "Hebr" },
        { 0x0600, 0x06FF, "Arab" },
        { 0x0700, 0x074F, "Syrc" },
        { 0x0750, 0x077F, "Arab" },
        { 0x0780, 0x07BF, "Thaa" },
        { 0x07C0, 0x07FF, "Nkoo" },
        { 0x08A0, 0x08FF, "Arab" },
        { 0x0900, 0x097F, "Deva" },
        { 0x0980, 0x09FF, "Beng" },
        { 0x0A00, 0x0A7F, "Guru" },
        { 0x0A80, 0x0AFF, "Gujr" },
        { 0x0B80, 0x0BFF, "Taml" },
        { 0x0C00, 0x0C7F, "Telu" },
        { 0x0C80, 0x0CFF, "Knda" },
        { 0x0D00, 0x0D7F, "Mlym" },
        { 0x0E00, 0x0E7F, "Thai" },
        { 0x0E80, 0x0EFF, "Laoo" },
        { 0x1000, 0x109F, "Mymr" },
        { 0x1780, 0x17FF, "Khmr" },
        { 0xFB1D, 0xFB4F, "Hebr" },
        { 0xFB50, 0xFDFF, "Arab" },
        { 0xFE70, 0xFEFF, "Arab" },
    };
    for (const Range& r : ranges)
        if (c >= r.first && c <= r.last)
            return r.script;
    return nullptr;
}

// A segment's direction and script set on its font while it is measured or drawn, and put back
// afterwards: the font is shared by every text of its family and size.
class Shaping {
public:
    Shaping(TTF_Font* font, bool rightToLeft, const char* script)
        : font_(font)
        , rightToLeft_(rightToLeft)
        , script_(script)
    {
        if (rightToLeft_)
            TTF_SetFontDirection(font_, TTF_DIRECTION_RTL);
        if (script_)
            TTF_SetFontScriptName(font_, script_);
    }
    ~Shaping()
    {
        if (rightToLeft_)
            TTF_SetFontDirection(font_, TTF_DIRECTION_LTR);
        if (script_)
            TTF_SetFontScriptName(font_, "Zzzz");
    }
    Shaping(const Shaping&) = delete;
    Shaping& operator=(const Shaping&) = delete;

private:
    TTF_Font* font_;
    bool rightToLeft_;
    const char* script_;
};

// Spaces and punctuation between two right-to-left letters stay in their run.
bool IsNeutral(char32_t c)
{
    return c == ' ' || c == ',' || c == '.' || c == '-' || c == '\'' || c == '"';
}

// Sizes come from templates and the game server; beyond these a text would be an enormous
// bitmap, never something to read.
constexpr float kMaxPixelSize = 1024;
constexpr int kMaxBitmapSide = 8192;

int PixelSizeOf(float size)
{
    if (!(size > 1))
        return 1;
    return static_cast<int>(std::lround(std::min(size, kMaxPixelSize)));
}

} // namespace

void SdlTextRasterizer::Install()
{
    TextRasterizer::Install(std::make_unique<SdlTextBackend>());
    Clipboard::SetReader([]() -> std::string {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText())
            return {};
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        SDL_free(text);
        return out;
    });
}

void SdlTextBackend::Runs(std::string_view text, FontChain& chain, std::vector<Segment>& out)
{
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        char32_t cp = NextCodePoint(text, i);
        // A run of a shaped script stays in its font while the font has the character, so that
        // a word is shaped whole rather than cut where the fallback order picks another font.
        TTF_Font* font
            = !out.empty() && out.back().script && TTF_GlyphIsProvided32(out.back().font, static_cast<Uint32>(cp))
            ? out.back().font
            : chain.FontFor(cp);
        if (!font)
            continue;
        bool rtl = IsRightToLeft(cp);
        const char* script = ShapedScript(cp);
        std::string_view piece = text.substr(start, i - start);
        const bool neutral = IsNeutral(cp) && !rtl && !script;
        if (!out.empty() && out.back().font == font
            && ((out.back().rightToLeft == rtl && out.back().script == script) || neutral))
            out.back().text.append(piece);
        else
            out.push_back({ font, std::string(piece), 0, rtl, script });
    }
    for (Segment& s : out)
        s.width = SizeOf(s);
}

int SdlTextBackend::SizeOf(const Segment& segment)
{
    Shaping shaping(segment.font, segment.rightToLeft, segment.script);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(segment.font, segment.text.c_str(), &w, &h) != 0)
        w = 0;
    return w;
}

SDL_Surface* SdlTextBackend::RenderSegment(const Segment& segment)
{
    Shaping shaping(segment.font, segment.rightToLeft, segment.script);
    return TTF_RenderUTF8_Blended(segment.font, segment.text.c_str(), SDL_Color { 255, 255, 255, 255 });
}

const SdlTextBackend::Segment* SdlTextBackend::VisiblePart(
    const Segment& segment, int left, int right, Segment& part, int& offset)
{
    // Glyphs reach a little past their advance; the cut is well away from what is kept.
    constexpr int kSlack = 64;
    offset = 0;
    if (segment.rightToLeft || (left <= kSlack && segment.width <= right + kSlack))
        return &segment;
    std::string_view text = segment.text;
    auto boundary = [&](size_t i) {
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
        return i;
    };
    // Copies keep the run's font, direction and script.
    Segment prefix = segment;
    auto advance = [&](size_t i) {
        prefix.text.assign(text.substr(0, i));
        return SizeOf(prefix);
    };
    // The last character start whose advance stays kSlack short of left, and the first whose
    // advance is kSlack past right: each a search over the widths of the prefixes.
    auto firstPast = [&](int limit) {
        size_t low = 0, high = text.size();
        while (low < high) {
            size_t mid = boundary(low + (high - low) / 2);
            if (mid >= high)
                break;
            if (advance(mid) >= limit)
                high = mid;
            else
                low = boundary(mid + 1);
        }
        return high;
    };
    size_t start = left > kSlack ? firstPast(left - kSlack) : 0;
    size_t end = segment.width > right + kSlack ? firstPast(right + kSlack) : text.size();
    // Back one character, so that the kept part starts before left - kSlack.
    while (start > 0) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80)
            break;
    }
    if (end <= start)
        return &segment;
    offset = start > 0 ? advance(start) : 0;
    part = segment;
    part.text.assign(text.substr(start, end - start));
    return &part;
}

int SdlTextBackend::Width(std::string_view text, FontChain& chain)
{
    std::vector<Segment> segments;
    Runs(text, chain, segments);
    int w = 0;
    for (const Segment& s : segments)
        w += s.width;
    return w;
}

std::vector<SdlTextBackend::Line> SdlTextBackend::Layout(const TextRequest& request, FontChain& chain)
{
    std::vector<std::string> lines;
    float wrap = request.wrapWidth;
    std::string_view text = request.text;
    size_t paragraphStart = 0;
    while (paragraphStart <= text.size()) {
        size_t end = text.find('\n', paragraphStart);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view paragraph = text.substr(paragraphStart, end - paragraphStart);
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.remove_suffix(1);
        if (wrap <= 0) {
            lines.emplace_back(paragraph);
        } else {
            std::string line;
            size_t i = 0;
            while (i < paragraph.size()) {
                size_t wordEnd = paragraph.find(' ', i);
                if (wordEnd == std::string_view::npos)
                    wordEnd = paragraph.size();
                std::string_view word = paragraph.substr(i, wordEnd - i);
                size_t next = paragraph.find_first_not_of(' ', wordEnd);
                if (next == std::string_view::npos)
                    next = paragraph.size();
                std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
                // A line that grew by a word is known to fit; only a line that starts with the
                // word needs measuring.
                bool fits = false;
                if (line.empty()) {
                    line = std::move(candidate);
                } else if (Width(candidate, chain) <= wrap) {
                    line = std::move(candidate);
                    fits = true;
                } else {
                    lines.push_back(std::move(line));
                    line = std::string(word);
                }
                // A word wider than the line is broken between characters.
                while (!fits && Width(line, chain) > wrap) {
                    size_t cut = 0, k = 0;
                    while (k < line.size()) {
                        size_t before = k;
                        NextCodePoint(line, k);
                        if (Width(std::string_view(line).substr(0, k), chain) > wrap) {
                            k = before;
                            break;
                        }
                        cut = k;
                    }
                    if (cut == 0)
                        NextCodePoint(line, cut);
                    if (cut >= line.size())
                        break;
                    lines.push_back(line.substr(0, cut));
                    line.erase(0, cut);
                }
                i = next;
            }
            lines.push_back(std::move(line));
        }
        paragraphStart = end + 1;
    }
    std::vector<Line> out(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        Runs(lines[i], chain, out[i].segments);
        for (const Segment& s : out[i].segments)
            out[i].width += s.width;
    }
    return out;
}

const std::vector<SdlTextBackend::Line>& SdlTextBackend::LaidOut(const TextRequest& request, FontChain& chain)
{
    constexpr size_t kKept = 4;
    float pixelSize = static_cast<float>(PixelSizeOf(request.pixelSize));
    float wrap = request.wrapWidth > 0 ? request.wrapWidth : 0;
    auto same = [&](const Laid& l) {
        return l.pixelSize == pixelSize && l.wrapWidth == wrap && l.font == request.font && l.text == request.text;
    };
    auto found = std::find_if(laidOut_.begin(), laidOut_.end(), same);
    if (found == laidOut_.end()) {
        if (laidOut_.size() >= kKept)
            laidOut_.pop_back();
        laidOut_.insert(laidOut_.begin(),
            Laid { std::string(request.text), std::string(request.font), pixelSize, wrap, Layout(request, chain) });
        return laidOut_.front().lines;
    }
    // Most recently used first.
    std::rotate(laidOut_.begin(), found, found + 1);
    return laidOut_.front().lines;
}

float SdlTextBackend::LineHeight(std::string_view font, float pixelSize)
{
    if (!fonts_.Ready())
        return 0;
    TTF_Font* primary = fonts_.Chain(font, PixelSizeOf(pixelSize)).Primary();
    return primary ? static_cast<float>(TTF_FontLineSkip(primary)) : 0;
}

Vec2 SdlTextBackend::Measure(const TextRequest& request)
{
    if (!fonts_.Ready())
        return { 0, 0 };
    FontChain& chain = fonts_.Chain(request.font, PixelSizeOf(request.pixelSize));
    const std::vector<Line>& lines = LaidOut(request, chain);
    int width = 0;
    for (const Line& l : lines)
        width = std::max(width, l.width);
    TTF_Font* primary = chain.Primary();
    float lineHeight = primary ? static_cast<float>(TTF_FontLineSkip(primary)) : 0;
    return { static_cast<float>(width), lineHeight * lines.size() };
}

TextBitmap SdlTextBackend::Render(const TextRequest& request)
{
    TextBitmap bitmap;
    if (!fonts_.Ready())
        return bitmap;
    FontChain& chain = fonts_.Chain(request.font, PixelSizeOf(request.pixelSize));
    TTF_Font* primary = chain.Primary();
    if (!primary)
        return bitmap;
    const std::vector<Line>& lines = LaidOut(request, chain);
    int lineSkip = std::max(1, TTF_FontLineSkip(primary));
    int ascent = TTF_FontAscent(primary);
    int blockWidth = 0;
    for (const Line& l : lines)
        blockWidth = std::max(blockWidth, l.width);
    int blockHeight = lineSkip * static_cast<int>(lines.size());
    // Only the lines that meet the window, and only its columns, are rasterized.
    size_t firstLine = 0, endLine = lines.size();
    int right = blockWidth;
    bool windowed = request.windowSize.x > 0 && request.windowSize.y > 0;
    if (windowed) {
        auto within = [](double v, int limit) { return static_cast<int>(std::clamp(v, 0.0, double(limit))); };
        int top = within(std::floor(request.windowPosition.y), blockHeight);
        int bottom = within(std::ceil(double(request.windowPosition.y) + request.windowSize.y), blockHeight);
        firstLine = static_cast<size_t>(top / lineSkip);
        endLine = std::max(firstLine, static_cast<size_t>((bottom + lineSkip - 1) / lineSkip));
        bitmap.left = within(std::floor(request.windowPosition.x), blockWidth);
        right = std::max(
            bitmap.left, within(std::ceil(double(request.windowPosition.x) + request.windowSize.x), blockWidth));
    }
    bitmap.top = static_cast<int>(firstLine) * lineSkip;
    bitmap.width = right - bitmap.left;
    bitmap.height = lineSkip * static_cast<int>(endLine - firstLine);
    // Cut what lies beyond the largest bitmap (what cannot be a texture cannot be shown).
    bitmap.width = std::min(bitmap.width, kMaxBitmapSide);
    bitmap.height = std::min(bitmap.height, kMaxBitmapSide);
    if (bitmap.width == 0 || bitmap.height == 0)
        return bitmap;
    bitmap.rgba.assign(static_cast<size_t>(bitmap.width) * bitmap.height * 4, 0);
    for (size_t p = 0; p < bitmap.rgba.size(); p += 4)
        bitmap.rgba[p] = bitmap.rgba[p + 1] = bitmap.rgba[p + 2] = 255;
    // Lines are justified inside the widest line (capped as the bitmap is, when it is whole).
    int justifyWidth = windowed ? blockWidth : std::min(blockWidth, kMaxBitmapSide);
    for (size_t li = firstLine; li < endLine; ++li) {
        const Line& line = lines[li];
        int top = static_cast<int>(li - firstLine) * lineSkip;
        if (top >= bitmap.height)
            break;
        int x = (request.justify == TextJustify::Left           ? 0
                        : request.justify == TextJustify::Right ? justifyWidth - line.width
                                                                : (justifyWidth - line.width) / 2)
            - bitmap.left;
        for (const Segment& s : line.segments) {
            if (x >= bitmap.width)
                break;
            if (x + s.width <= 0) {
                x += s.width;
                continue;
            }
            // A run that reaches far past the bitmap (a long line of an unwrapped text) is
            // rasterized only in the characters that can reach it.
            Segment part;
            int at = x;
            const Segment* shown = VisiblePart(s, -x, bitmap.width - x, part, at);
            at += x;
            SDL_Surface* rendered = RenderSegment(*shown);
            if (!rendered) {
                x += s.width;
                continue;
            }
            SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(rendered);
            if (!surface) {
                x += s.width;
                continue;
            }
            int y0 = top + ascent - TTF_FontAscent(s.font);
            SDL_LockSurface(surface);
            for (int y = 0; y < surface->h; ++y) {
                int ty = y0 + y;
                if (ty < 0 || ty >= bitmap.height)
                    continue;
                const auto* row = reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
                for (int xx = 0; xx < surface->w; ++xx) {
                    int tx = at + xx;
                    if (tx < 0 || tx >= bitmap.width)
                        continue;
                    uint8_t a = static_cast<uint8_t>(row[xx] >> 24);
                    uint8_t& dst = bitmap.rgba[(static_cast<size_t>(ty) * bitmap.width + tx) * 4 + 3];
                    dst = std::max(dst, a);
                }
            }
            SDL_UnlockSurface(surface);
            SDL_FreeSurface(surface);
            x += s.width;
        }
    }
    return bitmap;
}

} // namespace norvash
