// The chat of bench_chat (the same line texts, font, size, colour, view and screen) drawn from a
// glyph atlas instead of one rasterized texture per text: each glyph is rasterized once by
// SDL2_ttf, in the text's colour, into one texture of the platform's software renderer, each
// line is laid out once as the atlas places and pen positions of its glyphs, and a frame draws
// each glyph of the visible lines as one unscaled copy from the atlas. A prototype to measure
// the way against the kept texts, not a text engine: the layout is plain left to right with the
// font's advances and kerning (no shaping, no fallback fonts, no right-to-left runs), which is
// enough for these lines and for nothing joined.
//
// For 40 and 5,000 lines, as bench_chat: the heap in use and the resident memory once the
// list has been drawn, and the time of a frame. `kb_per_line` is the atlas's bytes and the
// layouts' bytes over the lines; `heap_kb_per_line` is the heap's growth over the 4,960 lines
// between the two lists, as bench_chat counts it. `mismatch` checks the layout: the share of
// inked pixels of a few lines drawn from the atlas that differ from SDL2_ttf's own rendering of
// the line by more than a quarter of full coverage (a pixel's shift aside).
//
// A client drawing from an atlas would still keep each line's objects: BM_ChatSceneUndrawn
// builds bench_chat's scroll list and lays it out without drawing it (no text is rasterized),
// and `kb_per_line` there is what those objects alone cost a line.
#include "bench/ui/ChatLines.h"
#include "engine/core/Utf8.h"
#include "engine/platform/sdl/text/FontLibrary.h"
#include "engine/platform/sdl/text/SdlTextRasterizer.h"
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/VerticalLayoutGroup.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

using namespace norvash;

namespace {

SdlPlatform& Platform()
{
    static std::unique_ptr<SdlPlatform> platform = [] {
        PlatformOptions options;
        options.headless = true;
        options.screenSize = chat::kScreen;
        options.fixedStep = 1.0 / 30;
        std::string error;
        auto p = SdlPlatform::Create(options, error);
        if (!p) {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            std::exit(1);
        }
        return p;
    }();
    return *platform;
}

using chat::HeapBytes;
using chat::ResidentBytes;

uint8_t Byte(float v)
{
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// One texture of glyphs packed in shelves, each glyph cut to its ink and rasterized once in the
// text's colour, so that a draw is a plain blended copy.
class GlyphAtlas {
public:
    static constexpr int kSide = 512;

    struct Glyph {
        SDL_Rect rect {}; // in the atlas; empty for a glyph without ink (a blank)
        int inkLeft = 0; // of the ink from the pen position
        int inkTop = 0; // of the ink from the line's top
        int advance = 0;
    };

    GlyphAtlas(SDL_Renderer* renderer, TTF_Font* font, Color color)
        : font_(font)
        , color_ { Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a) }
    {
        texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSide, kSide);
        if (!texture_) {
            std::fprintf(stderr, "error: no atlas texture: %s\n", SDL_GetError());
            std::exit(1);
        }
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
        std::vector<uint32_t> clear(size_t(kSide) * kSide, 0);
        SDL_UpdateTexture(texture_, nullptr, clear.data(), kSide * 4);
    }
    ~GlyphAtlas() { SDL_DestroyTexture(texture_); }
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // The glyph's index, rasterized into the atlas when first asked for.
    uint16_t Find(char32_t c)
    {
        if (auto it = index_.find(c); it != index_.end())
            return it->second;
        glyphs_.push_back(Rasterize(c));
        const auto slot = uint16_t(glyphs_.size() - 1);
        index_.emplace(c, slot);
        return slot;
    }
    const Glyph& At(uint16_t slot) const { return glyphs_[slot]; }
    int Kerning(char32_t previous, char32_t c) const
    {
        return TTF_GetFontKerningSizeGlyphs32(font_, Uint32(previous), Uint32(c));
    }
    SDL_Texture* Texture() const { return texture_; }
    size_t Rasterized() const { return glyphs_.size(); }
    // The texture's pixels and the glyph table.
    size_t Bytes() const
    {
        return size_t(kSide) * kSide * 4 + glyphs_.capacity() * sizeof(Glyph)
            + index_.size() * (sizeof(std::pair<const char32_t, uint16_t>) + 2 * sizeof(void*))
            + index_.bucket_count() * sizeof(void*);
    }

private:
    Glyph Rasterize(char32_t c)
    {
        Glyph g;
        int minX = 0, maxX = 0, minY = 0, maxY = 0;
        if (TTF_GlyphMetrics32(font_, Uint32(c), &minX, &maxX, &minY, &maxY, &g.advance) != 0)
            return g;
        SDL_Surface* s = TTF_RenderGlyph32_Blended(font_, Uint32(c), color_);
        if (!s)
            return g;
        // The surface's pen origin is as far right as the glyph reaches left of it.
        const int origin = std::max(0, -minX);
        int left = s->w, top = s->h, right = 0, bottom = 0;
        SDL_LockSurface(s);
        for (int y = 0; y < s->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x)
                if (row[x] >> 24) {
                    left = std::min(left, x), right = std::max(right, x + 1);
                    top = std::min(top, y), bottom = std::max(bottom, y + 1);
                }
        }
        if (right > left) {
            const int w = right - left, h = bottom - top;
            if (shelfX_ + w > kSide) {
                shelfX_ = 0;
                shelfY_ += shelfHeight_ + 1;
                shelfHeight_ = 0;
            }
            if (shelfY_ + h > kSide) {
                std::fprintf(stderr, "error: the glyph atlas is full\n");
                std::exit(1);
            }
            g.rect = { shelfX_, shelfY_, w, h };
            g.inkLeft = left - origin;
            g.inkTop = top;
            const auto* ink = static_cast<const uint8_t*>(s->pixels) + top * s->pitch + left * 4;
            SDL_UpdateTexture(texture_, &g.rect, ink, s->pitch);
            shelfX_ += w + 1;
            shelfHeight_ = std::max(shelfHeight_, h);
        }
        SDL_UnlockSurface(s);
        SDL_FreeSurface(s);
        return g;
    }

    TTF_Font* font_;
    SDL_Color color_;
    SDL_Texture* texture_ = nullptr;
    std::vector<Glyph> glyphs_;
    std::unordered_map<char32_t, uint16_t> index_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
};

// A chat line laid out: its top in the column and its height (rows of the font's line skip), and
// each inked glyph's atlas slot and place from the line's top left.
struct PlacedGlyph {
    uint16_t slot;
    int16_t x;
    int16_t y;
};
struct LaidLine {
    float top = 0;
    float height = 0;
    std::vector<PlacedGlyph> glyphs;
};

struct Fonts {
    FontLibrary library;
    TTF_Font* font = nullptr;
    int lineSkip = 1;
};

Fonts& TheFonts()
{
    static Fonts* fonts = [] {
        auto* f = new Fonts;
        if (!f->library.Ready()) {
            std::fprintf(stderr, "error: no fonts\n");
            std::exit(1);
        }
        f->font = f->library.Chain(chat::kFont, int(std::lround(chat::kFontSize * chat::kScale))).Primary();
        if (!f->font) {
            std::fprintf(stderr, "error: no font for %s\n", chat::kFont);
            std::exit(1);
        }
        f->lineSkip = std::max(1, TTF_FontLineSkip(f->font));
        return f;
    }();
    return *fonts;
}

GlyphAtlas& Atlas()
{
    static GlyphAtlas atlas(Platform().Device().NativeRenderer(), TheFonts().font, chat::kTextColor);
    return atlas;
}

// The scroll view in pixels, y down, as the canvas places it.
RectF ViewPixels()
{
    const Vec2 screen = chat::kScreen;
    return { chat::kView.x * screen.x, (1 - chat::kView.y - chat::kView.height) * screen.y,
        chat::kView.width * screen.x, chat::kView.height * screen.y };
}

// Words broken at spaces to fit the view's width, as the client wraps its texts (a word wider
// than a line stays whole here: the chat has none).
LaidLine Lay(const std::string& text, float top)
{
    GlyphAtlas& atlas = Atlas();
    const int wrapWidth = int(std::lround(ViewPixels().width));
    const int lineSkip = TheFonts().lineSkip;
    struct Pen {
        uint16_t slot;
        int x;
    };
    LaidLine line;
    line.top = top;
    int row = 0, x = 0;
    char32_t previous = 0;
    size_t i = 0;
    std::vector<Pen> word;
    int wordStart = 0;
    auto flushWord = [&] {
        for (const Pen& p : word) {
            const GlyphAtlas::Glyph& g = atlas.At(p.slot);
            if (g.rect.w > 0)
                line.glyphs.push_back({ p.slot, int16_t(p.x + g.inkLeft), int16_t(row * lineSkip + g.inkTop) });
        }
        word.clear();
    };
    while (i < text.size()) {
        const Utf8::Decoded d = Utf8::Decode(text, i);
        i += std::max<size_t>(1, d.length);
        const char32_t c = d.codePoint;
        const uint16_t slot = atlas.Find(c);
        const GlyphAtlas::Glyph& g = atlas.At(slot);
        if (previous)
            x += atlas.Kerning(previous, c);
        if (c == ' ') {
            flushWord();
            x += g.advance;
            wordStart = x;
            previous = c;
            continue;
        }
        word.push_back({ slot, x });
        x += g.advance;
        previous = c;
        if (x > wrapWidth && wordStart > 0) {
            // The word moves to the next row; the blank before it is dropped.
            const int shift = wordStart;
            for (Pen& p : word)
                p.x -= shift;
            x -= shift;
            wordStart = 0;
            ++row;
        }
    }
    flushWord();
    line.glyphs.shrink_to_fit();
    line.height = float((row + 1) * lineSkip);
    return line;
}

struct Chat {
    std::vector<LaidLine> lines;
    float height = 0;

    void Add(const std::string& text)
    {
        const float top = lines.empty() ? 0 : height + chat::kSpacing * chat::kScale;
        lines.push_back(Lay(text, top));
        height = top + lines.back().height;
    }
    size_t LayoutBytes() const
    {
        size_t bytes = lines.capacity() * sizeof(LaidLine);
        for (const LaidLine& l : lines)
            bytes += l.glyphs.capacity() * sizeof(PlacedGlyph);
        return bytes;
    }
};

long glyphsDrawn = 0;

// Draws a line's glyphs with their top left at (left, top) on the renderer's target.
void DrawLine(SDL_Renderer* renderer, const LaidLine& line, int left, int top)
{
    GlyphAtlas& atlas = Atlas();
    for (const PlacedGlyph& p : line.glyphs) {
        const SDL_Rect& source = atlas.At(p.slot).rect;
        const SDL_Rect destination { left + p.x, top + p.y, source.w, source.h };
        SDL_RenderCopy(renderer, atlas.Texture(), &source, &destination);
        ++glyphsDrawn;
    }
}

// The view's background, then the lines it shows, scrolled to the newest.
void Frame(const Chat& chat)
{
    SdlRenderDevice& device = Platform().Device();
    device.Clear(Color::Black());
    const RectF view = ViewPixels();
    device.FillRect(view, chat::kViewColor);
    device.SetClip(view);
    const float contentTop = view.y + std::min(0.0f, view.height - chat.height);
    const float viewBottom = view.y + view.height;
    // The first line whose bottom is below the view's top.
    auto first = std::partition_point(chat.lines.begin(), chat.lines.end(),
        [&](const LaidLine& l) { return contentTop + l.top + l.height <= view.y; });
    for (auto it = first; it != chat.lines.end() && contentTop + it->top < viewBottom; ++it)
        DrawLine(device.NativeRenderer(), *it, int(std::lround(view.x)), int(std::lround(contentTop + it->top)));
    device.SetClip(std::nullopt);
    device.Flush();
    device.EndFrame();
}

// The share of inked pixels of a few lines, drawn from the atlas, that differ by more than a
// quarter of full coverage from SDL2_ttf's rendering of the same line whole.
double Mismatch()
{
    TTF_Font* font = TheFonts().font;
    const SDL_Color color { Byte(chat::kTextColor.r), Byte(chat::kTextColor.g), Byte(chat::kTextColor.b), 255 };
    long inked = 0, differing = 0;
    for (int i : { 0, 7, 123, 4999 }) {
        const std::string text = chat::Line(i);
        SDL_Surface* whole = TTF_RenderUTF8_Blended(font, text.c_str(), color);
        if (!whole)
            continue;
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, whole->w, whole->h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
        // An atlas of this renderer's own, laid out as the chat's lines are.
        GlyphAtlas atlas(renderer, font, chat::kTextColor);
        int x = 0;
        char32_t previous = 0;
        for (size_t at = 0; at < text.size();) {
            const Utf8::Decoded d = Utf8::Decode(text, at);
            at += std::max<size_t>(1, d.length);
            if (previous)
                x += atlas.Kerning(previous, d.codePoint);
            const GlyphAtlas::Glyph& g = atlas.At(atlas.Find(d.codePoint));
            if (g.rect.w > 0) {
                const SDL_Rect destination { x + g.inkLeft, g.inkTop, g.rect.w, g.rect.h };
                SDL_RenderCopy(renderer, atlas.Texture(), &g.rect, &destination);
            }
            x += g.advance;
            previous = d.codePoint;
        }
        SDL_RenderFlush(renderer);
        for (int y = 0; y < whole->h; ++y) {
            const auto* a
                = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(whole->pixels) + y * whole->pitch);
            const auto* b
                = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(target->pixels) + y * target->pitch);
            // SDL2_ttf places glyphs at fractions of a pixel, the atlas at whole pixels: a pixel
            // matches when the other picture has its coverage at most one pixel to either side.
            auto alpha
                = [](const uint32_t* row, int at, int width) { return at < 0 || at >= width ? 0 : int(row[at] >> 24); };
            auto near = [&](const uint32_t* row, int at, int value) {
                for (int dx = -1; dx <= 1; ++dx)
                    if (std::abs(alpha(row, at + dx, whole->w) - value) <= 64)
                        return true;
                return false;
            };
            for (int px = 0; px < whole->w; ++px) {
                const int alphaA = alpha(a, px, whole->w), alphaB = alpha(b, px, whole->w);
                if (alphaA || alphaB) {
                    ++inked;
                    differing += !near(b, px, alphaA) || !near(a, px, alphaB);
                }
            }
        }
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(target);
        SDL_FreeSurface(whole);
    }
    return inked ? double(differing) / double(inked) : 1;
}

struct Memory {
    double heap = 0;
    double resident = 0;
};
std::map<int, Memory> memory;

void BM_AtlasChatFrame(benchmark::State& state)
{
    const int lines = int(state.range(0));
    Platform();
    Atlas();
    {
        Chat empty;
        for (int i = 0; i < 3; ++i)
            Frame(empty);
    }
    const double heapBefore = HeapBytes();
    auto chat = std::make_unique<Chat>();
    for (int i = 0; i < lines; ++i) {
        chat->Add(chat::Line(i));
        if (i % chat::kBatch == chat::kBatch - 1 || i == lines - 1)
            Frame(*chat);
    }
    for (int i = 0; i < 5; ++i)
        Frame(*chat);
    memory[lines] = { HeapBytes(), ResidentBytes() };
    const size_t layoutBytes = chat->LayoutBytes();
    state.counters["rasterized"] = double(Atlas().Rasterized());
    state.counters["atlas_kb"] = double(Atlas().Bytes()) / 1e3;
    state.counters["layout_kb"] = double(layoutBytes) / 1e3;
    state.counters["kb_per_line"] = double(Atlas().Bytes() + layoutBytes) / double(lines) / 1e3;
    const long drawn = glyphsDrawn;
    for (auto _ : state)
        Frame(*chat);
    state.counters["glyphs_per_frame"] = double(glyphsDrawn - drawn) / double(state.iterations());
    state.counters["heap_mb"] = memory[lines].heap / 1e6;
    state.counters["rss_mb"] = memory[lines].resident / 1e6;
    state.counters["chat_heap_mb"] = (memory[lines].heap - heapBefore) / 1e6;
    if (memory.count(40) && lines != 40)
        state.counters["heap_kb_per_line"] = (memory[lines].heap - memory[40].heap) / double(lines - 40) / 1e3;
    state.counters["mismatch"] = Mismatch();
    chat.reset();
}
BENCHMARK(BM_AtlasChatFrame)->Arg(40)->Arg(5000)->Unit(benchmark::kMillisecond);

// bench_chat's scroll list of lines, laid out and never drawn.
void BuildUndrawnChat(int lines)
{
    chat::Build(lines, chat::kScreen, [] {});
}

std::map<int, double> sceneHeap;

void BM_ChatSceneUndrawn(benchmark::State& state)
{
    const int lines = int(state.range(0));
    static const bool installed = [] {
        RegisterUiComponents();
        SdlTextRasterizer::Install();
        return true;
    }();
    benchmark::DoNotOptimize(installed);
    const long renders = UIText::RenderCount();
    for (auto _ : state) {
        BuildUndrawnChat(lines);
        state.PauseTiming();
        sceneHeap[lines] = HeapBytes();
        Scene::Clear();
        state.ResumeTiming();
    }
    state.counters["rasterized"] = double(UIText::RenderCount() - renders);
    state.counters["heap_mb"] = sceneHeap[lines] / 1e6;
    if (sceneHeap.count(40) && lines != 40)
        state.counters["kb_per_line"] = (sceneHeap[lines] - sceneHeap[40]) / double(lines - 40) / 1e3;
}
BENCHMARK(BM_ChatSceneUndrawn)->Arg(40)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
