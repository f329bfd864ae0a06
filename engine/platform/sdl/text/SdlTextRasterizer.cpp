#include "engine/platform/sdl/text/SdlTextRasterizer.h"

#include "engine/ui/Clipboard.h"

#include <algorithm>
#include <cmath>

namespace norvash {

namespace {

// Decodes one code point at i and moves i past it; a malformed byte reads as U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& i)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return cp;
}

bool IsRightToLeft(char32_t c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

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
    TextRasterizer::Install(std::make_unique<SdlTextRasterizer>());
    Clipboard::SetReader([]() -> std::string {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText())
            return {};
        char* text = SDL_GetClipboardText();
        std::string out = text ? text : "";
        SDL_free(text);
        return out;
    });
}

void SdlTextRasterizer::Runs(std::string_view text, FontChain& chain, std::vector<Segment>& out)
{
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        char32_t cp = NextCodePoint(text, i);
        TTF_Font* font = chain.FontFor(cp);
        if (!font)
            continue;
        bool rtl = IsRightToLeft(cp);
        std::string_view piece = text.substr(start, i - start);
        if (!out.empty() && out.back().font == font && (out.back().rightToLeft == rtl || (IsNeutral(cp) && !rtl)))
            out.back().text.append(piece);
        else
            out.push_back({ font, std::string(piece), 0, rtl });
    }
    for (Segment& s : out)
        s.width = SizeOf(s);
}

int SdlTextRasterizer::SizeOf(const Segment& segment)
{
    if (segment.rightToLeft)
        TTF_SetFontDirection(segment.font, TTF_DIRECTION_RTL);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(segment.font, segment.text.c_str(), &w, &h) != 0)
        w = 0;
    if (segment.rightToLeft)
        TTF_SetFontDirection(segment.font, TTF_DIRECTION_LTR);
    return w;
}

SDL_Surface* SdlTextRasterizer::RenderSegment(const Segment& segment)
{
    if (segment.rightToLeft)
        TTF_SetFontDirection(segment.font, TTF_DIRECTION_RTL);
    SDL_Surface* rendered
        = TTF_RenderUTF8_Blended(segment.font, segment.text.c_str(), SDL_Color { 255, 255, 255, 255 });
    if (segment.rightToLeft)
        TTF_SetFontDirection(segment.font, TTF_DIRECTION_LTR);
    return rendered;
}

int SdlTextRasterizer::Width(std::string_view text, FontChain& chain)
{
    std::vector<Segment> segments;
    Runs(text, chain, segments);
    int w = 0;
    for (const Segment& s : segments)
        w += s.width;
    return w;
}

std::vector<SdlTextRasterizer::Line> SdlTextRasterizer::Layout(const TextRequest& request, FontChain& chain)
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

float SdlTextRasterizer::LineHeight(std::string_view font, float pixelSize)
{
    if (!fonts_.Ready())
        return 0;
    TTF_Font* primary = fonts_.Chain(font, PixelSizeOf(pixelSize)).Primary();
    return primary ? static_cast<float>(TTF_FontLineSkip(primary)) : 0;
}

Vec2 SdlTextRasterizer::Measure(const TextRequest& request)
{
    if (!fonts_.Ready())
        return { 0, 0 };
    FontChain& chain = fonts_.Chain(request.font, PixelSizeOf(request.pixelSize));
    std::vector<Line> lines = Layout(request, chain);
    int width = 0;
    for (const Line& l : lines)
        width = std::max(width, l.width);
    TTF_Font* primary = chain.Primary();
    float lineHeight = primary ? static_cast<float>(TTF_FontLineSkip(primary)) : 0;
    return { static_cast<float>(width), lineHeight * lines.size() };
}

TextBitmap SdlTextRasterizer::Render(const TextRequest& request)
{
    TextBitmap bitmap;
    if (!fonts_.Ready())
        return bitmap;
    FontChain& chain = fonts_.Chain(request.font, PixelSizeOf(request.pixelSize));
    TTF_Font* primary = chain.Primary();
    if (!primary)
        return bitmap;
    std::vector<Line> lines = Layout(request, chain);
    int lineSkip = TTF_FontLineSkip(primary);
    int ascent = TTF_FontAscent(primary);
    for (const Line& l : lines)
        bitmap.width = std::max(bitmap.width, l.width);
    bitmap.height = lineSkip * static_cast<int>(lines.size());
    // Cut what lies beyond the largest bitmap (what cannot be a texture cannot be shown).
    bitmap.width = std::min(bitmap.width, kMaxBitmapSide);
    bitmap.height = std::min(bitmap.height, kMaxBitmapSide);
    if (bitmap.width == 0 || bitmap.height == 0)
        return bitmap;
    bitmap.rgba.assign(static_cast<size_t>(bitmap.width) * bitmap.height * 4, 0);
    for (size_t p = 0; p < bitmap.rgba.size(); p += 4)
        bitmap.rgba[p] = bitmap.rgba[p + 1] = bitmap.rgba[p + 2] = 255;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        if (static_cast<int>(li) * lineSkip >= bitmap.height)
            break;
        int x = request.justify == TextJustify::Left ? 0
            : request.justify == TextJustify::Right  ? bitmap.width - line.width
                                                     : (bitmap.width - line.width) / 2;
        int top = static_cast<int>(li) * lineSkip;
        for (const Segment& s : line.segments) {
            SDL_Surface* rendered = RenderSegment(s);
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
                    int tx = x + xx;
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
