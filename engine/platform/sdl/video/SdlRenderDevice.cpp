#include "engine/platform/sdl/video/SdlRenderDevice.h"

#include "engine/platform/sdl/video/SdlImageLibrary.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace norvash {

namespace {

using PixelBox = SdlRenderDevice::PixelBox;

// Frames a scaled copy is kept without being drawn.
constexpr long kScaledLifetimeFrames = 120;
// A texture whose tint changes from draw to draw (a fade) would make a new tinted copy at every
// draw: past this many tinted copies made within kTintWindowFrames it is drawn with SDL's
// colour modulation instead, until the window ends.
constexpr int kTintedCopiesPerWindow = 8;
constexpr long kTintWindowFrames = 60;
// Edges further out than this are held there: far beyond any target, and within what every
// integer type the edges go into can hold.
constexpr double kFarEdge = 1099511627776.0; // 2^40

uint32_t PackArgb(const uint8_t* rgba)
{
    return uint32_t(rgba[3]) << 24 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | uint32_t(rgba[2]);
}

// An opaque copy is drawn without blending: SDL then copies rows instead of blending each pixel.
SDL_Texture* MakeTexture(SDL_Renderer* renderer, int w, int h, const uint32_t* argb, bool opaque)
{
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t)
        return nullptr;
    SDL_UpdateTexture(t, nullptr, argb, w * 4);
    SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return t;
}

bool AllOpaque(const std::vector<uint32_t>& argb)
{
    for (uint32_t p : argb)
        if ((p >> 24) != 0xFF)
            return false;
    return true;
}

constexpr uint32_t kUntinted = 0xFFFFFFFF;

// A tint as RGBA bytes in one word; kUntinted for white at full alpha.
uint32_t PackTint(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8 | a;
}

// Multiplies ARGB pixels by a tint the way SDL's colour and alpha modulation does (each
// channel times the tint's, over 255, rounded down), so that a tinted copy drawn plainly gives
// the same pixels as the untinted one drawn with modulation.
void ApplyTint(std::vector<uint32_t>& argb, uint32_t tint)
{
    const uint32_t r = tint >> 24, g = (tint >> 16) & 0xFF, b = (tint >> 8) & 0xFF, a = tint & 0xFF;
    for (uint32_t& p : argb) {
        const uint32_t pa = ((p >> 24) * a) / 255, pr = (((p >> 16) & 0xFF) * r) / 255;
        const uint32_t pg = (((p >> 8) & 0xFF) * g) / 255, pb = ((p & 0xFF) * b) / 255;
        p = pa << 24 | pr << 16 | pg << 8 | pb;
    }
}

// The source rectangle of an RGBA picture as ARGB pixels, unscaled.
std::vector<uint32_t> Extract(const Texture& texture, const PixelBox& source)
{
    const uint8_t* pixels = texture.Pixels().data();
    const size_t stride = size_t(texture.Width()) * 4;
    const int w = int(source.right - source.left), h = int(source.bottom - source.top);
    std::vector<uint32_t> out(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = pixels + size_t(source.top + y) * stride + size_t(source.left) * 4;
        for (int x = 0; x < w; ++x)
            out[size_t(y) * w + x] = PackArgb(row + size_t(x) * 4);
    }
    return out;
}

bool Finite(const RectF& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// The pixel edges of a rectangle, each rounded to the nearest pixel edge; computed in double so
// that a position plus a size cannot overflow, and held to kFarEdge. Nothing when the rectangle
// is not finite.
std::optional<PixelBox> EdgesOf(const RectF& r)
{
    if (!Finite(r))
        return std::nullopt;
    auto edge = [](double v) { return static_cast<int64_t>(std::llround(std::clamp(v, -kFarEdge, kFarEdge))); };
    return PixelBox { edge(r.x), edge(r.y), edge(double(r.x) + r.width), edge(double(r.y) + r.height) };
}

PixelBox Intersect(const PixelBox& a, const PixelBox& b)
{
    return { std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom) };
}

// Only for boxes inside the target, whose edges fit an int.
SDL_Rect ToSdl(const PixelBox& b)
{
    return { int(b.left), int(b.top), int(b.right - b.left), int(b.bottom - b.top) };
}

// Resamples the source rectangle of an RGBA picture as drawn into `drawn` (mirrored if asked),
// but only the pixels of `visible`, a part of `drawn`; texels are clamped to the source
// rectangle's edges. Positions are in double: `drawn` may be a billion pixels wide.
std::vector<uint32_t> Resample(const Texture& texture, const PixelBox& source, const PixelBox& drawn,
    const PixelBox& visible, bool flip, FilterMode filter)
{
    const uint8_t* pixels = texture.Pixels().data();
    const size_t stride = size_t(texture.Width()) * 4;
    const int sx = int(source.left), sy = int(source.top);
    const int sw = int(source.right - source.left), sh = int(source.bottom - source.top);
    auto texel = [&](int64_t x, int64_t y) {
        return pixels + size_t(sy + std::clamp<int64_t>(y, 0, sh - 1)) * stride
            + size_t(sx + std::clamp<int64_t>(x, 0, sw - 1)) * 4;
    };
    const int64_t dw = drawn.right - drawn.left, dh = drawn.bottom - drawn.top;
    const int vw = int(visible.right - visible.left), vh = int(visible.bottom - visible.top);
    std::vector<uint32_t> out(size_t(vw) * vh);
    const double fx = double(sw) / double(dw);
    const double fy = double(sh) / double(dh);
    for (int y = 0; y < vh; ++y) {
        uint32_t* row = out.data() + size_t(y) * vw;
        const double dy = double(visible.top - drawn.top + y);
        for (int x = 0; x < vw; ++x) {
            int64_t column = visible.left - drawn.left + x;
            if (flip)
                column = dw - 1 - column;
            const double dx = double(column);
            if (filter == FilterMode::Point) {
                row[x] = PackArgb(texel(int64_t((dx + 0.5) * fx), int64_t((dy + 0.5) * fy)));
                continue;
            }
            double u = (dx + 0.5) * fx - 0.5;
            double v = (dy + 0.5) * fy - 0.5;
            double fu = std::floor(u), fv = std::floor(v);
            int64_t x0 = int64_t(fu);
            int64_t y0 = int64_t(fv);
            float ax = float(u - fu);
            float ay = float(v - fv);
            // Colours are weighted by alpha so that transparent texels do not darken edges.
            float w[4] = { (1 - ax) * (1 - ay), ax * (1 - ay), (1 - ax) * ay, ax * ay };
            const uint8_t* p[4] = { texel(x0, y0), texel(x0 + 1, y0), texel(x0, y0 + 1), texel(x0 + 1, y0 + 1) };
            float a = 0, r = 0, g = 0, b = 0;
            for (int i = 0; i < 4; ++i) {
                float wa = w[i] * p[i][3];
                a += wa;
                r += wa * p[i][0];
                g += wa * p[i][1];
                b += wa * p[i][2];
            }
            uint8_t px[4] = { 0, 0, 0, 0 };
            if (a > 0) {
                px[0] = uint8_t(std::lround(r / a));
                px[1] = uint8_t(std::lround(g / a));
                px[2] = uint8_t(std::lround(b / a));
                px[3] = uint8_t(std::lround(a));
            }
            row[x] = PackArgb(px);
        }
    }
    return out;
}

uint8_t Byte(float f)
{
    return uint8_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255));
}

} // namespace

struct SdlRenderDevice::Copy : Texture::DeviceCopy {
    struct Variant {
        PixelBox source, drawn, visible;
        bool flip;
        FilterMode filter;
        // The tint multiplied in (kUntinted: none).
        uint32_t tint;
        SDL_Texture* texture;
        long lastUsed;
        size_t Bytes() const { return size_t(visible.right - visible.left) * size_t(visible.bottom - visible.top) * 4; }
    };
    SdlRenderDevice* device = nullptr;
    // The whole texture on the device; null when dropped for the budget (made again when next
    // drawn) or when the device could not take it (failed).
    SDL_Texture* texture = nullptr;
    size_t bytes = 0;
    bool failed = false;
    long lastUsed = 0;
    std::vector<Variant> variants;
    // Tinted copies made since the frame tintWindow began.
    long tintWindow = 0;
    int tintsMade = 0;

    void DropWhole()
    {
        if (!texture)
            return;
        SDL_DestroyTexture(texture);
        texture = nullptr;
        if (device)
            device->copyBytes_ -= bytes;
    }
    void DropVariant(size_t i)
    {
        Variant& v = variants[i];
        SDL_DestroyTexture(v.texture);
        if (device)
            device->Uncount(v.tint, v.Bytes());
        variants[i] = variants.back();
        variants.pop_back();
    }
    void Release()
    {
        while (!variants.empty())
            DropVariant(variants.size() - 1);
        DropWhole();
    }
    ~Copy() override
    {
        Release();
        if (device)
            device->Forget(this);
    }
};

SdlRenderDevice::SdlRenderDevice(SDL_Renderer* renderer, bool software)
    : renderer_(renderer)
    , software_(software)
{
    Vec2 size = ScreenSize();
    target_ = { 0, 0, int64_t(size.x), int64_t(size.y) };
    bounds_ = target_;
    latest_ = this;
}

SdlRenderDevice::~SdlRenderDevice()
{
    if (latest_ == this)
        latest_ = nullptr;
    // Textures may outlive the device; their copies must not touch the renderer after this.
    for (Copy* c : copies_) {
        c->Release();
        c->device = nullptr;
    }
}

void SdlRenderDevice::Forget(Copy* copy)
{
    copies_.erase(copy);
}

Vec2 SdlRenderDevice::ScreenSize() const
{
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return { float(w), float(h) };
}

SdlRenderDevice::Copy* SdlRenderDevice::CopyOf(const Texture& texture)
{
    auto* copy = dynamic_cast<Copy*>(texture.GetDeviceCopy());
    if (!copy || copy->device != this) {
        auto fresh = std::make_unique<Copy>();
        fresh->device = this;
        copy = fresh.get();
        copies_.insert(copy);
        texture.SetDeviceCopy(std::move(fresh));
    }
    copy->lastUsed = frame_;
    // A texture the device cannot take (too large, say) is not drawn, rather than converted
    // and offered again at every draw.
    if (copy->texture || copy->failed)
        return copy->texture ? copy : nullptr;
    const size_t bytes = size_t(texture.Width()) * texture.Height() * 4;
    Trim(copyBudget_ > bytes ? copyBudget_ - bytes : 0);
    std::vector<uint32_t> argb(size_t(texture.Width()) * texture.Height());
    const uint8_t* p = texture.Pixels().data();
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = PackArgb(p + i * 4);
    copy->texture = MakeTexture(renderer_, texture.Width(), texture.Height(), argb.data(), texture.Opaque());
    if (!copy->texture) {
        copy->failed = true;
        return nullptr;
    }
    copy->bytes = bytes;
    copyBytes_ += bytes;
    return copy;
}

void SdlRenderDevice::Count(uint32_t tint, size_t bytes)
{
    (tint == kUntinted ? scaledBytes_ : tintedBytes_) += bytes;
    copyBytes_ += bytes;
}

void SdlRenderDevice::Uncount(uint32_t tint, size_t bytes)
{
    (tint == kUntinted ? scaledBytes_ : tintedBytes_) -= bytes;
    copyBytes_ -= bytes;
}

bool SdlRenderDevice::MayTint(Copy& copy)
{
    if (frame_ - copy.tintWindow >= kTintWindowFrames) {
        copy.tintWindow = frame_;
        copy.tintsMade = 0;
    }
    return copy.tintsMade < kTintedCopiesPerWindow;
}

SDL_Texture* SdlRenderDevice::Scaled(Copy& copy, const Texture& texture, const PixelBox& source, const PixelBox& drawn,
    const PixelBox& visible, bool flip, FilterMode filter, uint32_t tint)
{
    auto same = [](const PixelBox& a, const PixelBox& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    for (Copy::Variant& v : copy.variants)
        if (v.tint == tint && same(v.visible, visible) && same(v.drawn, drawn) && same(v.source, source)
            && v.flip == flip && v.filter == filter) {
            v.lastUsed = frame_;
            return v.texture;
        }
    if (tint != kUntinted && !MayTint(copy))
        return nullptr;
    Copy::Variant variant { source, drawn, visible, flip, filter, tint, nullptr, frame_ };
    const size_t bytes = variant.Bytes();
    Trim(copyBudget_ > bytes ? copyBudget_ - bytes : 0);
    // An unscaled, unmirrored copy (only tinted) takes the texels as they are.
    const bool plain = !flip && drawn.right - drawn.left == source.right - source.left
        && drawn.bottom - drawn.top == source.bottom - source.top && same(visible, drawn);
    std::vector<uint32_t> argb
        = plain ? Extract(texture, source) : Resample(texture, source, drawn, visible, flip, filter);
    if (tint != kUntinted) {
        ApplyTint(argb, tint);
        ++copy.tintsMade;
    }
    variant.texture = MakeTexture(
        renderer_, int(visible.right - visible.left), int(visible.bottom - visible.top), argb.data(), AllOpaque(argb));
    if (!variant.texture)
        return nullptr;
    copy.variants.push_back(variant);
    Count(variant.tint, bytes);
    return variant.texture;
}

void SdlRenderDevice::DrawTexture(
    const Texture& texture, const RectF& source, const RectF& destination, Color tint, bool flipX, FilterMode filter)
{
    if (!(destination.width > 0) || !(destination.height > 0) || !(tint.a > 0) || !Finite(source) || bounds_.Empty())
        return;
    const std::optional<PixelBox> drawn = EdgesOf(destination);
    if (!drawn)
        return;

    // Source texels, cut to the texture.
    auto texels = [](double v, int limit) { return int(std::clamp(v, 0.0, double(limit))); };
    const int sx = texels(std::floor(double(source.x)), texture.Width());
    const int sy = texels(std::floor(double(source.y)), texture.Height());
    const int sw = texels(std::round(double(source.x) + source.width), texture.Width()) - sx;
    const int sh = texels(std::round(double(source.y) + source.height), texture.Height()) - sy;
    if (sw <= 0 || sh <= 0)
        return;
    const uint8_t r = Byte(tint.r), g = Byte(tint.g), b = Byte(tint.b), a = Byte(tint.a);

    if (!software_) {
        // The visible part in floating point, with the texture coordinates that go with it; the
        // GPU scales and mirrors.
        const double x0 = destination.x, y0 = destination.y;
        const double x1 = x0 + destination.width, y1 = y0 + destination.height;
        const double vx0 = std::max(x0, double(bounds_.left)), vy0 = std::max(y0, double(bounds_.top));
        const double vx1 = std::min(x1, double(bounds_.right)), vy1 = std::min(y1, double(bounds_.bottom));
        if (!(vx1 > vx0) || !(vy1 > vy0))
            return;
        Copy* copy = CopyOf(texture);
        if (!copy)
            return;
        auto u = [&](double x) {
            double f = (x - x0) / (x1 - x0);
            return float((sx + (flipX ? 1 - f : f) * sw) / texture.Width());
        };
        auto v = [&](double y) { return float((sy + (y - y0) / (y1 - y0) * sh) / texture.Height()); };
        const SDL_Color c { r, g, b, a };
        const SDL_Vertex corners[4] = {
            { { float(vx0), float(vy0) }, c, { u(vx0), v(vy0) } },
            { { float(vx1), float(vy0) }, c, { u(vx1), v(vy0) } },
            { { float(vx1), float(vy1) }, c, { u(vx1), v(vy1) } },
            { { float(vx0), float(vy1) }, c, { u(vx0), v(vy1) } },
        };
        static constexpr int kIndices[6] = { 0, 1, 2, 0, 2, 3 };
        SDL_SetTextureScaleMode(
            copy->texture, filter == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_RenderGeometry(renderer_, copy->texture, corners, 4, kIndices, 6);
        return;
    }

    const PixelBox visible = Intersect(*drawn, bounds_);
    if (visible.Empty())
        return;
    Copy* copy = CopyOf(texture);
    if (!copy)
        return;
    const int64_t dw = drawn->right - drawn->left, dh = drawn->bottom - drawn->top;
    const PixelBox sourceBox { sx, sy, sx + sw, sy + sh };
    // SDL's software renderer blends a tinted copy through a slow scalar loop, so a tint is
    // multiplied into a copy of its own, kept like a scaled copy (keyed by the colour, under the
    // same budget, freed with the texture); SDL's modulation is the fallback for a tint that
    // keeps changing.
    const uint32_t tintKey = PackTint(r, g, b, a);
    uint8_t mod[4] = { 255, 255, 255, 255 };
    SDL_Texture* shown = nullptr;
    SDL_Rect src;
    const SDL_Rect* srcPtr = &src;
    const bool unscaled = dw == sw && dh == sh && !flipX;
    if (unscaled && tintKey == kUntinted) {
        shown = copy->texture;
        src = { sx + int(visible.left - drawn->left), sy + int(visible.top - drawn->top),
            int(visible.right - visible.left), int(visible.bottom - visible.top) };
    } else if (unscaled) {
        // The tinted copy is of the whole source rectangle, wherever and however much of it is
        // visible, so that a text scrolled under a clip keeps its one copy.
        const PixelBox whole { 0, 0, sw, sh };
        shown = Scaled(*copy, texture, sourceBox, whole, whole, false, FilterMode::Point, tintKey);
        src = { int(visible.left - drawn->left), int(visible.top - drawn->top), int(visible.right - visible.left),
            int(visible.bottom - visible.top) };
        if (!shown) {
            shown = copy->texture;
            src.x += sx;
            src.y += sy;
            mod[0] = r, mod[1] = g, mod[2] = b, mod[3] = a;
        }
    } else {
        shown = Scaled(*copy, texture, sourceBox, *drawn, visible, flipX, filter, tintKey);
        srcPtr = nullptr;
        if (!shown && tintKey != kUntinted) {
            shown = Scaled(*copy, texture, sourceBox, *drawn, visible, flipX, filter, kUntinted);
            mod[0] = r, mod[1] = g, mod[2] = b, mod[3] = a;
        }
        if (!shown)
            return;
    }
    const SDL_Rect dst = ToSdl(visible);
    SDL_SetTextureColorMod(shown, mod[0], mod[1], mod[2]);
    SDL_SetTextureAlphaMod(shown, mod[3]);
    // An opaque copy drawn without modulation needs no blending; with modulation it may.
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(shown, &blend);
    if (mod[3] != 255 && blend == SDL_BLENDMODE_NONE)
        SDL_SetTextureBlendMode(shown, SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(renderer_, shown, srcPtr, &dst);
    if (mod[3] != 255 && blend == SDL_BLENDMODE_NONE)
        SDL_SetTextureBlendMode(shown, SDL_BLENDMODE_NONE);
}

void SdlRenderDevice::FillRect(const RectF& destination, Color color)
{
    if (!Finite(destination) || bounds_.Empty())
        return;
    // Cut in double to the bounds, whose edges are whole pixels: what is left is the same
    // rectangle wherever it was inside them.
    const double x0 = std::max(double(destination.x), double(bounds_.left));
    const double y0 = std::max(double(destination.y), double(bounds_.top));
    const double x1 = std::min(double(destination.x) + destination.width, double(bounds_.right));
    const double y1 = std::min(double(destination.y) + destination.height, double(bounds_.bottom));
    if (!(x1 > x0) || !(y1 > y0))
        return;
    // An opaque fill replaces the pixels: SDL fills whole rows then, rather than blending each
    // pixel.
    const uint8_t alpha = Byte(color.a);
    SDL_SetRenderDrawBlendMode(renderer_, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, Byte(color.r), Byte(color.g), Byte(color.b), alpha);
    SDL_FRect r { float(x0), float(y0), float(x1 - x0), float(y1 - y0) };
    SDL_RenderFillRectF(renderer_, &r);
}

void SdlRenderDevice::SetClip(const std::optional<RectF>& clip)
{
    if (!clip) {
        bounds_ = target_;
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const std::optional<PixelBox> edges = EdgesOf(*clip);
    bounds_ = edges ? Intersect(*edges, target_) : PixelBox {};
    // Draws are skipped while the bounds are empty; SDL would take an empty clip for none.
    SDL_Rect r = bounds_.Empty() ? SDL_Rect { -1, -1, 1, 1 } : ToSdl(bounds_);
    SDL_RenderSetClipRect(renderer_, &r);
}

void SdlRenderDevice::Clear(Color color)
{
    Vec2 size = ScreenSize();
    target_ = { 0, 0, int64_t(size.x), int64_t(size.y) };
    bounds_ = target_;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a));
    SDL_RenderClear(renderer_);
}

void SdlRenderDevice::Flush()
{
    SDL_RenderFlush(renderer_);
}

void SdlRenderDevice::CopyUnscaled(const Texture& texture, int x, int y)
{
    Copy* copy = CopyOf(texture);
    if (!copy)
        return;
    SDL_Rect dst { x, y, texture.Width(), texture.Height() };
    SDL_RenderCopy(renderer_, copy->texture, nullptr, &dst);
}

size_t SdlRenderDevice::ScaledCopyCount() const
{
    size_t n = 0;
    for (const Copy* c : copies_)
        for (const Copy::Variant& v : c->variants)
            n += v.tint == kUntinted;
    return n;
}

size_t SdlRenderDevice::TintedCopyCount() const
{
    size_t n = 0;
    for (const Copy* c : copies_)
        for (const Copy::Variant& v : c->variants)
            n += v.tint != kUntinted;
    return n;
}

void SdlRenderDevice::Trim(size_t bytes)
{
    if (copyBytes_ <= bytes)
        return;
    // Everything not drawn in this frame, least recently drawn first; a variant is named by its
    // copy and its index, the whole texture by the index -1.
    struct Candidate {
        long lastUsed;
        Copy* copy;
        long index;
    };
    std::vector<Candidate> candidates;
    for (Copy* c : copies_) {
        if (c->texture && c->lastUsed < frame_)
            candidates.push_back({ c->lastUsed, c, -1 });
        for (size_t i = 0; i < c->variants.size(); ++i)
            if (c->variants[i].lastUsed < frame_)
                candidates.push_back({ c->variants[i].lastUsed, c, long(i) });
    }
    std::sort(candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.lastUsed < b.lastUsed; });
    // Variants are marked first and removed afterwards, so that the indices stay valid.
    for (const Candidate& c : candidates) {
        if (copyBytes_ <= bytes)
            break;
        if (c.index < 0) {
            c.copy->DropWhole();
        } else {
            Copy::Variant& v = c.copy->variants[size_t(c.index)];
            SDL_DestroyTexture(v.texture);
            v.texture = nullptr;
            Uncount(v.tint, v.Bytes());
        }
    }
    for (Copy* c : copies_)
        std::erase_if(c->variants, [](const Copy::Variant& v) { return v.texture == nullptr; });
}

void SdlRenderDevice::SetCopyBudget(size_t bytes)
{
    copyBudget_ = bytes;
    Trim(copyBudget_);
}

void SdlRenderDevice::EndFrame()
{
    ++frame_;
    if (frame_ % 32 == 0)
        for (Copy* c : copies_)
            for (size_t i = c->variants.size(); i-- > 0;)
                if (frame_ - c->variants[i].lastUsed > kScaledLifetimeFrames)
                    c->DropVariant(i);
    Trim(copyBudget_);
}

std::vector<uint8_t> SdlRenderDevice::ReadPixels() const
{
    Vec2 size = ScreenSize();
    int w = int(size.x), h = int(size.y);
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4);
    return rgba;
}

bool SdlRenderDevice::SavePng(const std::string& path, std::string& error) const
{
    Vec2 size = ScreenSize();
    int w = int(size.x), h = int(size.y);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        error = SDL_GetError();
        return false;
    }
    // SDL2_image is opened at the first screenshot.
    const SdlImageApi* img = SdlImageLibrary::Get(&error);
    bool ok = img && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0
        && img->savePng(s, path.c_str()) == 0;
    if (!ok && img)
        error = SDL_GetError();
    SDL_FreeSurface(s);
    return ok;
}

} // namespace norvash
