#pragma once

#include "engine/render/RenderDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace norvash {

// The RenderDevice on an SDL_Renderer. Each texture gets a device copy on first use.
//
// Every rectangle, clip and texture placement is cut to the target (and to the current clip) in
// floating point before anything reaches SDL or an int: positions and sizes come from the
// server, scaled by the canvas, and may be anything a float holds.
//
// SDL's software renderer copies unscaled, unmirrored rectangles many times faster than it
// scales, mirrors or draws geometry, so on it every other draw uses a copy already scaled (with
// the texture's filter) and mirrored to the drawn size, made once and kept while it is drawn: a
// sprite under a steady camera costs one plain copy per frame. Only the visible part of the
// drawn rectangle is scaled, so a copy is never larger than the target, whatever the scale.
// Accelerated renderers scale and mirror on the GPU instead.
//
// A tint other than opaque white is multiplied into a copy of its own in the same way, keyed by
// the colour (SDL's software renderer modulates colour through a slow scalar loop); a texture
// whose tint keeps changing is modulated by SDL instead. Copies that are opaque, and opaque
// fills, are drawn without blending.
//
// The device copies of whole textures, the scaled and the tinted copies share one memory budget: past it,
// the copies drawn least recently are dropped (a whole-texture copy is made again when it is
// next drawn). Scaled copies not drawn for a while go as well.
class SdlRenderDevice : public RenderDevice {
public:
    SdlRenderDevice(SDL_Renderer* renderer, bool software);
    ~SdlRenderDevice() override;
    SdlRenderDevice(const SdlRenderDevice&) = delete;
    SdlRenderDevice& operator=(const SdlRenderDevice&) = delete;

    Vec2 ScreenSize() const override;
    void DrawTexture(const Texture& texture, const RectF& source, const RectF& destination, Color tint, bool flipX,
        FilterMode filter) override;
    void FillRect(const RectF& destination, Color color) override;
    void SetClip(const std::optional<RectF>& clip) override;

    // Clears the target and removes the clip; also takes the target's size for the frame.
    void Clear(Color color);
    // Carries out the draws SDL has queued (it batches them until a present or a read).
    void Flush();
    // The whole texture copied unscaled with its top left at (x, y): the cheapest draw SDL has,
    // the floor the benchmarks compare sprite drawing with.
    void CopyUnscaled(const Texture& texture, int x, int y);
    // Ages and drops copies; once per frame after drawing.
    void EndFrame();
    // The drawn picture, RGBA8 rows from the top down.
    std::vector<uint8_t> ReadPixels() const;
    // Writes the drawn picture to a PNG file; false (with error set) when it cannot.
    bool SavePng(const std::string& path, std::string& error) const;

    bool Software() const { return software_; }
    size_t ScaledCopyCount() const;
    size_t ScaledCopyBytes() const { return scaledBytes_; }
    size_t TintedCopyCount() const;
    size_t TintedCopyBytes() const { return tintedBytes_; }
    // Bytes of all device copies, whole and scaled.
    size_t CopyBytes() const { return copyBytes_; }
    // Bytes of device copies kept at most (more only while one frame draws more); copies past
    // it go at once.
    void SetCopyBudget(size_t bytes);
    SDL_Renderer* NativeRenderer() const { return renderer_; }
    // The device made last and still alive (benchmarks reach the client's device through it).
    static SdlRenderDevice* Latest() { return latest_; }

    struct Copy;
    // A rectangle of whole pixels, edges included on the left and top.
    struct PixelBox {
        int64_t left = 0, top = 0, right = 0, bottom = 0;
        bool Empty() const { return right <= left || bottom <= top; }
    };

private:
    Copy* CopyOf(const Texture& texture);
    // The copy of the source drawn into `drawn`, of its `visible` part, mirrored and tinted as
    // asked; null when it cannot be had (or, for a tint, when the texture's tints change too
    // often).
    SDL_Texture* Scaled(Copy& copy, const Texture& texture, const PixelBox& source, const PixelBox& drawn,
        const PixelBox& visible, bool flip, FilterMode filter, uint32_t tint);
    bool MayTint(Copy& copy);
    // Adds or takes away the bytes of a scaled or tinted copy.
    void Count(uint32_t tint, size_t bytes);
    void Uncount(uint32_t tint, size_t bytes);
    // Drops the copies least recently drawn, not drawn in this frame, until at most bytes are
    // kept.
    void Trim(size_t bytes);
    void Forget(Copy* copy);

    SDL_Renderer* renderer_;
    bool software_;
    long frame_ = 0;
    size_t scaledBytes_ = 0;
    size_t tintedBytes_ = 0;
    size_t copyBytes_ = 0;
    size_t copyBudget_ = size_t(256) << 20;
    // The target, and what of it the clip leaves.
    PixelBox target_;
    PixelBox bounds_;
    std::unordered_set<Copy*> copies_;
    static inline SdlRenderDevice* latest_ = nullptr;
};

} // namespace norvash
