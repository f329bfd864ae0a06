#include "engine/platform/sdl/video/SdlRenderDevice.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace norvash {

namespace {

// Scaled copies larger than this are not kept: SDL scales them at each draw instead.
constexpr long kMaxScaledPixels = 2048L * 2048L;
// Frames a scaled copy is kept without being drawn.
constexpr long kScaledLifetimeFrames = 120;

uint32_t PackArgb(const uint8_t* rgba)
{
    return uint32_t(rgba[3]) << 24 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | uint32_t(rgba[2]);
}

SDL_Texture* MakeTexture(SDL_Renderer* renderer, int w, int h, const uint32_t* argb)
{
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t)
        return nullptr;
    SDL_UpdateTexture(t, nullptr, argb, w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

// Resamples the source rectangle of an RGBA picture to dw x dh ARGB pixels, clamped to the
// rectangle's edges, mirrored if asked.
std::vector<uint32_t> Resample(
    const Texture& texture, int sx, int sy, int sw, int sh, int dw, int dh, bool flip, FilterMode filter)
{
    const uint8_t* pixels = texture.Pixels().data();
    const int stride = texture.Width() * 4;
    auto texel = [&](int x, int y) {
        return pixels + (sy + std::clamp(y, 0, sh - 1)) * stride + (sx + std::clamp(x, 0, sw - 1)) * 4;
    };
    std::vector<uint32_t> out(static_cast<size_t>(dw) * dh);
    const float fx = float(sw) / dw;
    const float fy = float(sh) / dh;
    for (int y = 0; y < dh; ++y) {
        uint32_t* row = out.data() + static_cast<size_t>(y) * dw;
        for (int x = 0; x < dw; ++x) {
            int ox = flip ? dw - 1 - x : x;
            if (filter == FilterMode::Point) {
                row[ox] = PackArgb(texel(int((x + 0.5f) * fx), int((y + 0.5f) * fy)));
                continue;
            }
            float u = (x + 0.5f) * fx - 0.5f;
            float v = (y + 0.5f) * fy - 0.5f;
            int x0 = int(std::floor(u));
            int y0 = int(std::floor(v));
            float ax = u - x0;
            float ay = v - y0;
            const uint8_t* p00 = texel(x0, y0);
            const uint8_t* p10 = texel(x0 + 1, y0);
            const uint8_t* p01 = texel(x0, y0 + 1);
            const uint8_t* p11 = texel(x0 + 1, y0 + 1);
            // Colours are weighted by alpha so that transparent texels do not darken edges.
            float w[4] = { (1 - ax) * (1 - ay), ax * (1 - ay), (1 - ax) * ay, ax * ay };
            const uint8_t* p[4] = { p00, p10, p01, p11 };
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
            row[ox] = PackArgb(px);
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
        int sx, sy, sw, sh, dw, dh;
        bool flip;
        FilterMode filter;
        SDL_Texture* texture;
        long lastUsed;
    };
    SdlRenderDevice* device = nullptr;
    SDL_Texture* texture = nullptr;
    std::vector<Variant> variants;

    void Release()
    {
        for (Variant& v : variants) {
            SDL_DestroyTexture(v.texture);
            if (device)
                device->scaledBytes_ -= size_t(v.dw) * v.dh * 4;
        }
        variants.clear();
        if (texture)
            SDL_DestroyTexture(texture);
        texture = nullptr;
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
{ }

SdlRenderDevice::~SdlRenderDevice()
{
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

SdlRenderDevice::Copy& SdlRenderDevice::CopyOf(const Texture& texture)
{
    // Made once: a texture the device cannot take (too large, say) keeps a copy without an
    // SDL texture and is not drawn, rather than being converted and offered again every draw.
    auto* copy = dynamic_cast<Copy*>(texture.GetDeviceCopy());
    if (copy && copy->device == this)
        return *copy;
    auto fresh = std::make_unique<Copy>();
    fresh->device = this;
    copy = fresh.get();
    copies_.insert(copy);
    texture.SetDeviceCopy(std::move(fresh));
    std::vector<uint32_t> argb(static_cast<size_t>(texture.Width()) * texture.Height());
    const uint8_t* p = texture.Pixels().data();
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = PackArgb(p + i * 4);
    copy->texture = MakeTexture(renderer_, texture.Width(), texture.Height(), argb.data());
    return *copy;
}

SDL_Texture* SdlRenderDevice::Scaled(
    Copy& copy, const Texture& texture, int sx, int sy, int sw, int sh, int dw, int dh, bool flip, FilterMode filter)
{
    for (Copy::Variant& v : copy.variants)
        if (v.dw == dw && v.dh == dh && v.sx == sx && v.sy == sy && v.sw == sw && v.sh == sh && v.flip == flip
            && v.filter == filter) {
            v.lastUsed = frame_;
            return v.texture;
        }
    std::vector<uint32_t> argb = Resample(texture, sx, sy, sw, sh, dw, dh, flip, filter);
    SDL_Texture* t = MakeTexture(renderer_, dw, dh, argb.data());
    if (!t)
        return nullptr;
    copy.variants.push_back({ sx, sy, sw, sh, dw, dh, flip, filter, t, frame_ });
    scaledBytes_ += size_t(dw) * dh * 4;
    return t;
}

void SdlRenderDevice::DrawTexture(
    const Texture& texture, const RectF& source, const RectF& destination, Color tint, bool flipX, FilterMode filter)
{
    if (destination.width <= 0 || destination.height <= 0 || tint.a <= 0)
        return;
    Copy& copy = CopyOf(texture);
    if (!copy.texture)
        return;

    // Source texels, cut to the texture.
    int sx = std::clamp(int(std::floor(source.x)), 0, texture.Width());
    int sy = std::clamp(int(std::floor(source.y)), 0, texture.Height());
    int sw = std::clamp(int(std::lround(source.x + source.width)), 0, texture.Width()) - sx;
    int sh = std::clamp(int(std::lround(source.y + source.height)), 0, texture.Height()) - sy;
    if (sw <= 0 || sh <= 0)
        return;

    const uint8_t r = Byte(tint.r), g = Byte(tint.g), b = Byte(tint.b), a = Byte(tint.a);

    if (!software_) {
        SDL_SetTextureColorMod(copy.texture, r, g, b);
        SDL_SetTextureAlphaMod(copy.texture, a);
        SDL_SetTextureScaleMode(copy.texture, filter == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_Rect src { sx, sy, sw, sh };
        SDL_FRect dst { destination.x, destination.y, destination.width, destination.height };
        SDL_RenderCopyExF(renderer_, copy.texture, &src, &dst, 0, nullptr, flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
        return;
    }

    int left = int(std::lround(destination.x));
    int top = int(std::lround(destination.y));
    int dw = int(std::lround(destination.x + destination.width)) - left;
    int dh = int(std::lround(destination.y + destination.height)) - top;
    if (dw <= 0 || dh <= 0)
        return;
    SDL_Rect dst { left, top, dw, dh };
    SDL_Texture* drawn = copy.texture;
    SDL_Rect src { sx, sy, sw, sh };
    const SDL_Rect* srcPtr = &src;
    bool sdlFlip = false;
    if (dw != sw || dh != sh || flipX) {
        if (long(dw) * dh <= kMaxScaledPixels) {
            drawn = Scaled(copy, texture, sx, sy, sw, sh, dw, dh, flipX, filter);
            srcPtr = nullptr;
            if (!drawn)
                return;
        } else {
            SDL_SetTextureScaleMode(drawn, filter == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
            sdlFlip = flipX;
        }
    }
    SDL_SetTextureColorMod(drawn, r, g, b);
    SDL_SetTextureAlphaMod(drawn, a);
    if (sdlFlip)
        SDL_RenderCopyEx(renderer_, drawn, srcPtr, &dst, 0, nullptr, SDL_FLIP_HORIZONTAL);
    else
        SDL_RenderCopy(renderer_, drawn, srcPtr, &dst);
}

void SdlRenderDevice::FillRect(const RectF& destination, Color color)
{
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a));
    SDL_FRect r { destination.x, destination.y, destination.width, destination.height };
    SDL_RenderFillRectF(renderer_, &r);
}

void SdlRenderDevice::SetClip(const std::optional<RectF>& clip)
{
    if (!clip) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    int left = int(std::lround(clip->x));
    int top = int(std::lround(clip->y));
    SDL_Rect r { left, top, std::max(0, int(std::lround(clip->x + clip->width)) - left),
        std::max(0, int(std::lround(clip->y + clip->height)) - top) };
    // SDL treats an empty clip rectangle as none; an empty clip hides everything instead.
    if (r.w == 0 || r.h == 0)
        r = { -1, -1, 1, 1 };
    SDL_RenderSetClipRect(renderer_, &r);
}

void SdlRenderDevice::Clear(Color color)
{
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
    Copy& copy = CopyOf(texture);
    SDL_Rect dst { x, y, texture.Width(), texture.Height() };
    SDL_RenderCopy(renderer_, copy.texture, nullptr, &dst);
}

size_t SdlRenderDevice::ScaledCopyCount() const
{
    size_t n = 0;
    for (const Copy* c : copies_)
        n += c->variants.size();
    return n;
}

void SdlRenderDevice::EndFrame()
{
    ++frame_;
    const bool sweep = frame_ % 32 == 0;
    if (!sweep && scaledBytes_ <= scaledBudget_)
        return;
    auto drop = [this](Copy* c, size_t i) {
        Copy::Variant& v = c->variants[i];
        SDL_DestroyTexture(v.texture);
        scaledBytes_ -= size_t(v.dw) * v.dh * 4;
        c->variants[i] = c->variants.back();
        c->variants.pop_back();
    };
    for (Copy* c : copies_)
        for (size_t i = c->variants.size(); i-- > 0;)
            if (frame_ - c->variants[i].lastUsed > kScaledLifetimeFrames)
                drop(c, i);
    while (scaledBytes_ > scaledBudget_) {
        Copy* oldestCopy = nullptr;
        size_t oldest = 0;
        for (Copy* c : copies_)
            for (size_t i = 0; i < c->variants.size(); ++i)
                if (!oldestCopy || c->variants[i].lastUsed < oldestCopy->variants[oldest].lastUsed) {
                    oldestCopy = c;
                    oldest = i;
                }
        if (!oldestCopy)
            break;
        drop(oldestCopy, oldest);
    }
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
    bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0
        && IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok)
        error = SDL_GetError();
    SDL_FreeSurface(s);
    return ok;
}

} // namespace norvash
