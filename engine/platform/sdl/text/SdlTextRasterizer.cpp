#include "engine/platform/sdl/text/SdlTextRasterizer.h"

#include "engine/core/Utf8.h"
#include "engine/platform/sdl/text/FontLibrary.h"
#include "engine/ui/Clipboard.h"
#include "engine/ui/TextRasterizer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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
    uint64_t Fingerprint(const TextRequest& request) override;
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
    // A laid-out line: the bytes [start, end) of the text that it shows (its words joined by
    // one blank when the text is wrapped), its width in pixels, and the first byte past the
    // part of the text that decided where it ends. Lines keep no shaped runs: a long text has
    // thousands, and only those that are drawn are cut into runs, when they are drawn.
    struct Line {
        uint32_t start = 0;
        uint32_t end = 0;
        uint32_t decided = 0;
        int width = 0;
    };
    struct Laid {
        std::string text;
        std::string font;
        float pixelSize;
        float wrapWidth;
        std::vector<Line> lines;
        int width = 0;
    };
    // A text is measured for the layout and then rendered at the same size and width, and a
    // long one takes milliseconds to break into lines: the last few layouts are kept, and a
    // new text is laid out from the most recent layout at the same font, size and width, the
    // lines before its first changed byte and after its last kept as they were.
    const Laid& LaidOut(const TextRequest& request, FontChain& chain);
    void Relayout(Laid& laid, const Laid* base, FontChain& chain);
    // The text a line shows.
    static std::string LineText(const Laid& laid, const Line& line);
    void Runs(std::string_view text, FontChain& chain, std::vector<Segment>& out);
    int Width(std::string_view text, FontChain& chain);
    int SizeOf(const Segment& segment);
    SDL_Surface* RenderSegment(const Segment& segment);
    // The part of a left-to-right run that reaches the pixels [left, right) of its own
    // advance, in part with its offset, or the run itself when it is all needed.
    const Segment* VisiblePart(const Segment& segment, int left, int right, Segment& part, int& offset);
    // Which lines of a layout meet a window of a request, and where the bitmap lies.
    struct Window {
        size_t firstLine = 0, endLine = 0;
        int left = 0, top = 0, width = 0, height = 0;
        int justifyWidth = 0;
        int lineSkip = 1;
    };
    static Window WindowOf(const TextRequest& request, const Laid& laid, int lineSkip);
    static int LineX(const TextRequest& request, const Window& window, const Line& line);

    FontLibrary fonts_;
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
    Shaping(const TextApi& api, TTF_Font* font, bool rightToLeft, const char* script)
        : api_(api)
        , font_(font)
        , rightToLeft_(rightToLeft)
        , script_(script)
    {
        if (rightToLeft_)
            api_.setFontDirection(font_, TTF_DIRECTION_RTL);
        if (script_)
            api_.setFontScriptName(font_, script_);
    }
    ~Shaping()
    {
        if (rightToLeft_)
            api_.setFontDirection(font_, TTF_DIRECTION_LTR);
        if (script_)
            api_.setFontScriptName(font_, "Zzzz");
    }
    Shaping(const Shaping&) = delete;
    Shaping& operator=(const Shaping&) = delete;

private:
    const TextApi& api_;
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
        TTF_Font* font = !out.empty() && out.back().script
                && fonts_.Api().glyphIsProvided32(out.back().font, static_cast<Uint32>(cp))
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
    Shaping shaping(fonts_.Api(), segment.font, segment.rightToLeft, segment.script);
    int w = 0, h = 0;
    if (fonts_.Api().sizeUtf8(segment.font, segment.text.c_str(), &w, &h) != 0)
        w = 0;
    return w;
}

SDL_Surface* SdlTextBackend::RenderSegment(const Segment& segment)
{
    Shaping shaping(fonts_.Api(), segment.font, segment.rightToLeft, segment.script);
    return fonts_.Api().renderUtf8Blended(segment.font, segment.text.c_str(), SDL_Color { 255, 255, 255, 255 });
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

namespace {

// The smallest character boundary at or after i.
size_t BoundaryAt(std::string_view s, size_t i)
{
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return std::min(i, s.size());
}

} // namespace

std::string SdlTextBackend::LineText(const Laid& laid, const Line& line)
{
    std::string_view bytes = std::string_view(laid.text).substr(line.start, line.end - line.start);
    if (laid.wrapWidth <= 0)
        return std::string(bytes);
    // A wrapped line is its words joined by one blank.
    std::string out;
    out.reserve(bytes.size());
    size_t i = bytes.find_first_not_of(' ');
    while (i != std::string_view::npos && i < bytes.size()) {
        size_t end = std::min(bytes.find(' ', i), bytes.size());
        if (!out.empty())
            out += ' ';
        out.append(bytes.substr(i, end - i));
        i = bytes.find_first_not_of(' ', end);
    }
    return out;
}

void SdlTextBackend::Relayout(Laid& laid, const Laid* base, FontChain& chain)
{
    std::string_view text = laid.text;
    const float wrap = laid.wrapWidth;
    std::vector<Line>& out = laid.lines;
    out.clear();

    // What can be kept of the base layout: the lines decided by bytes before the first that
    // differs, and, once a new line starts where one of the base started within the unchanged
    // end of the text, that line and all after it (a line depends only on the text from its
    // start on).
    size_t from = 0, tailStart = text.size() + 1;
    ptrdiff_t shift = 0;
    if (base) {
        std::string_view old = base->text;
        size_t prefix = std::mismatch(text.begin(), text.end(), old.begin(), old.end()).first - text.begin();
        size_t most = std::min(text.size(), old.size()) - prefix;
        size_t suffix = 0;
        while (suffix < most && text[text.size() - 1 - suffix] == old[old.size() - 1 - suffix])
            ++suffix;
        auto kept = std::partition_point(
            base->lines.begin(), base->lines.end(), [&](const Line& l) { return l.decided <= prefix; });
        out.assign(base->lines.begin(), kept);
        from = kept == base->lines.end() ? text.size() : kept->start;
        tailStart = text.size() - suffix;
        shift = static_cast<ptrdiff_t>(text.size()) - static_cast<ptrdiff_t>(old.size());
    }
    // Whether a line starting at pos is one of the base's: then the rest is the base's, moved.
    auto joined = [&](size_t pos) {
        if (!base || pos < tailStart)
            return false;
        auto old = static_cast<uint32_t>(static_cast<ptrdiff_t>(pos) - shift);
        auto at = std::partition_point(
            base->lines.begin(), base->lines.end(), [&](const Line& l) { return l.start < old; });
        if (at == base->lines.end() || at->start != old)
            return false;
        for (; at != base->lines.end(); ++at) {
            auto move = [&](uint32_t v) { return static_cast<uint32_t>(static_cast<ptrdiff_t>(v) + shift); };
            out.push_back({ move(at->start), move(at->end), move(at->decided), at->width });
        }
        return true;
    };
    auto u32 = [](size_t v) { return static_cast<uint32_t>(v); };

    size_t pos = from;
    bool first = true;
    while (pos <= text.size()) {
        if (!first && joined(pos))
            break;
        first = false;
        size_t newline = text.find('\n', pos);
        size_t rawEnd = newline == std::string_view::npos ? text.size() : newline;
        size_t end = rawEnd;
        if (end > pos && text[end - 1] == '\r')
            --end;
        const uint32_t paragraphDecided = u32(rawEnd + 1);
        if (wrap <= 0) {
            out.push_back({ u32(pos), u32(end), paragraphDecided, Width(text.substr(pos, end - pos), chain) });
        } else {
            // Words are added while the line stays within the width; a word wider than a line
            // is broken between characters.
            std::string line;
            size_t lineStart = pos, lineEnd = pos;
            int lineWidth = 0;
            size_t i = pos;
            bool stop = false;
            while (i < end && !stop) {
                size_t wordEnd = std::min(text.find(' ', i), end);
                std::string_view word = text.substr(i, wordEnd - i);
                size_t next = std::min(text.find_first_not_of(' ', wordEnd), end);
                const uint32_t decided = u32(wordEnd + 2);
                bool fits = false;
                if (line.empty()) {
                    line.assign(word);
                    lineEnd = wordEnd;
                } else {
                    std::string candidate = line;
                    candidate += ' ';
                    candidate.append(word);
                    int w = Width(candidate, chain);
                    if (w <= wrap) {
                        line = std::move(candidate);
                        lineEnd = wordEnd;
                        lineWidth = w;
                        fits = true;
                    } else {
                        out.push_back({ u32(lineStart), u32(lineEnd), decided, lineWidth });
                        if (joined(i)) {
                            stop = true;
                            break;
                        }
                        line.assign(word);
                        lineStart = i;
                        lineEnd = wordEnd;
                    }
                }
                while (!fits) {
                    // The first character boundary whose prefix is wider than the line, found
                    // by doubling and then halving, so that a very long word costs a few
                    // measures per line rather than one per character. A short line is
                    // measured whole first.
                    std::string_view l = line;
                    size_t below = 0, above = l.size() + 1;
                    int belowWidth = 0;
                    for (size_t probe = l.size() <= 256 ? l.size() : 32;; probe *= 2) {
                        size_t at = BoundaryAt(l, std::min(probe, l.size()));
                        int w = Width(l.substr(0, at), chain);
                        if (w > wrap) {
                            above = at;
                            break;
                        }
                        below = at;
                        belowWidth = w;
                        if (at >= l.size())
                            break;
                    }
                    if (above > l.size()) {
                        lineWidth = belowWidth;
                        break;
                    }
                    for (;;) {
                        size_t step = below;
                        NextCodePoint(l, step);
                        if (step >= above)
                            break;
                        size_t mid = BoundaryAt(l, below + (above - below) / 2);
                        if (mid <= below || mid >= above)
                            mid = step;
                        int w = Width(l.substr(0, mid), chain);
                        if (w > wrap) {
                            above = mid;
                        } else {
                            below = mid;
                            belowWidth = w;
                        }
                    }
                    size_t cut = below;
                    if (cut == 0) {
                        NextCodePoint(l, cut);
                        belowWidth = Width(l.substr(0, cut), chain);
                    }
                    if (cut >= l.size()) {
                        lineWidth = belowWidth;
                        break;
                    }
                    out.push_back({ u32(lineStart), u32(lineStart + cut), decided, belowWidth });
                    lineStart += cut;
                    line.erase(0, cut);
                    if (joined(lineStart)) {
                        stop = true;
                        break;
                    }
                }
                i = next;
            }
            if (stop)
                break;
            out.push_back({ u32(lineStart), u32(lineEnd), paragraphDecided, lineWidth });
        }
        if (newline == std::string_view::npos)
            break;
        pos = newline + 1;
    }
    laid.width = 0;
    for (const Line& l : out)
        laid.width = std::max(laid.width, l.width);
}

const SdlTextBackend::Laid& SdlTextBackend::LaidOut(const TextRequest& request, FontChain& chain)
{
    constexpr size_t kKept = 4;
    float pixelSize = static_cast<float>(PixelSizeOf(request.pixelSize));
    float wrap = request.wrapWidth > 0 ? request.wrapWidth : 0;
    auto like
        = [&](const Laid& l) { return l.pixelSize == pixelSize && l.wrapWidth == wrap && l.font == request.font; };
    auto found = std::find_if(
        laidOut_.begin(), laidOut_.end(), [&](const Laid& l) { return like(l) && l.text == request.text; });
    if (found == laidOut_.end()) {
        Laid laid { std::string(request.text), std::string(request.font), pixelSize, wrap, {}, 0 };
        auto base = std::find_if(laidOut_.begin(), laidOut_.end(), like);
        Relayout(laid, base == laidOut_.end() ? nullptr : &*base, chain);
        if (laidOut_.size() >= kKept)
            laidOut_.pop_back();
        laidOut_.insert(laidOut_.begin(), std::move(laid));
        return laidOut_.front();
    }
    // Most recently used first.
    std::rotate(laidOut_.begin(), found, found + 1);
    return laidOut_.front();
}

float SdlTextBackend::LineHeight(std::string_view font, float pixelSize)
{
    if (!fonts_.Ready())
        return 0;
    TTF_Font* primary = fonts_.Chain(font, PixelSizeOf(pixelSize)).Primary();
    return primary ? static_cast<float>(fonts_.Api().fontLineSkip(primary)) : 0;
}

Vec2 SdlTextBackend::Measure(const TextRequest& request)
{
    if (!fonts_.Ready())
        return { 0, 0 };
    FontChain& chain = fonts_.Chain(request.font, PixelSizeOf(request.pixelSize));
    const Laid& laid = LaidOut(request, chain);
    TTF_Font* primary = chain.Primary();
    float lineHeight = primary ? static_cast<float>(fonts_.Api().fontLineSkip(primary)) : 0;
    return { static_cast<float>(laid.width), lineHeight * laid.lines.size() };
}

SdlTextBackend::Window SdlTextBackend::WindowOf(const TextRequest& request, const Laid& laid, int lineSkip)
{
    Window w;
    w.lineSkip = lineSkip;
    int blockWidth = laid.width;
    int blockHeight = lineSkip * static_cast<int>(laid.lines.size());
    // Only the lines that meet the window, and only its columns, are rasterized.
    w.endLine = laid.lines.size();
    int right = blockWidth;
    bool windowed = request.windowSize.x > 0 && request.windowSize.y > 0;
    if (windowed) {
        auto within = [](double v, int limit) { return static_cast<int>(std::clamp(v, 0.0, double(limit))); };
        int top = within(std::floor(request.windowPosition.y), blockHeight);
        int bottom = within(std::ceil(double(request.windowPosition.y) + request.windowSize.y), blockHeight);
        w.firstLine = static_cast<size_t>(top / lineSkip);
        w.endLine = std::max(w.firstLine, static_cast<size_t>((bottom + lineSkip - 1) / lineSkip));
        w.left = within(std::floor(request.windowPosition.x), blockWidth);
        right
            = std::max(w.left, within(std::ceil(double(request.windowPosition.x) + request.windowSize.x), blockWidth));
    }
    w.top = static_cast<int>(w.firstLine) * lineSkip;
    // Cut what lies beyond the largest bitmap (what cannot be a texture cannot be shown).
    w.width = std::min(right - w.left, kMaxBitmapSide);
    w.height = std::min(lineSkip * static_cast<int>(w.endLine - w.firstLine), kMaxBitmapSide);
    // Lines are justified inside the widest line (capped as the bitmap is, when it is whole).
    w.justifyWidth = windowed ? blockWidth : std::min(blockWidth, kMaxBitmapSide);
    return w;
}

int SdlTextBackend::LineX(const TextRequest& request, const Window& window, const Line& line)
{
    int x = request.justify == TextJustify::Left ? 0
        : request.justify == TextJustify::Right  ? window.justifyWidth - line.width
                                                 : (window.justifyWidth - line.width) / 2;
    return x - window.left;
}

uint64_t SdlTextBackend::Fingerprint(const TextRequest& request)
{
    if (!fonts_.Ready())
        return 0;
    FontChain& chain = fonts_.Chain(request.font, PixelSizeOf(request.pixelSize));
    TTF_Font* primary = chain.Primary();
    if (!primary)
        return 0;
    const Laid& laid = LaidOut(request, chain);
    Window w = WindowOf(request, laid, std::max(1, fonts_.Api().fontLineSkip(primary)));
    // FNV-1a over what the bitmap is made of: its place and size, and each line drawn, with
    // its place in the bitmap.
    uint64_t h = 14695981039346656037ull;
    auto add = [&](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            h ^= static_cast<const uint8_t*>(data)[i];
            h *= 1099511628211ull;
        }
    };
    auto addInt = [&](int64_t v) { add(&v, sizeof v); };
    add(request.font.data(), request.font.size());
    addInt(PixelSizeOf(request.pixelSize));
    for (int64_t v :
        { int64_t(w.left), int64_t(w.top), int64_t(w.width), int64_t(w.height), int64_t(w.endLine - w.firstLine) })
        addInt(v);
    for (size_t li = w.firstLine; li < w.endLine; ++li) {
        const Line& line = laid.lines[li];
        addInt(LineX(request, w, line));
        std::string text = LineText(laid, line);
        addInt(static_cast<int64_t>(text.size()));
        add(text.data(), text.size());
    }
    return h == 0 ? 1 : h;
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
    const Laid& laid = LaidOut(request, chain);
    int ascent = fonts_.Api().fontAscent(primary);
    Window w = WindowOf(request, laid, std::max(1, fonts_.Api().fontLineSkip(primary)));
    bitmap.left = w.left;
    bitmap.top = w.top;
    bitmap.width = w.width;
    bitmap.height = w.height;
    if (bitmap.width <= 0 || bitmap.height <= 0) {
        bitmap.width = std::max(bitmap.width, 0);
        return bitmap;
    }
    bitmap.rgba.assign(static_cast<size_t>(bitmap.width) * bitmap.height * 4, 0);
    for (size_t p = 0; p < bitmap.rgba.size(); p += 4)
        bitmap.rgba[p] = bitmap.rgba[p + 1] = bitmap.rgba[p + 2] = 255;
    std::vector<Segment> segments;
    for (size_t li = w.firstLine; li < w.endLine; ++li) {
        const Line& line = laid.lines[li];
        int top = static_cast<int>(li - w.firstLine) * w.lineSkip;
        if (top >= bitmap.height)
            break;
        int x = LineX(request, w, line);
        if (x >= bitmap.width || x + line.width <= 0)
            continue;
        segments.clear();
        Runs(LineText(laid, line), chain, segments);
        for (const Segment& s : segments) {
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
            int y0 = top + ascent - fonts_.Api().fontAscent(s.font);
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
