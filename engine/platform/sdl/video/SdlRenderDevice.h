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
// SDL's software renderer copies unscaled, unmirrored rectangles many times faster than it
// scales, mirrors or draws geometry, so on it every other draw uses a copy of the source
// rectangle already scaled (with the texture's filter) and mirrored to the drawn size, made
// once and kept while it is drawn: a sprite under a steady camera costs one plain copy per
// frame. Copies not drawn for a while, and the oldest ones past a memory budget, are dropped
// at the end of a frame. Accelerated renderers scale and mirror on the GPU instead.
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

    void Clear(Color color);
    // Carries out the draws SDL has queued (it batches them until a present or a read).
    void Flush();
    // The whole texture copied unscaled with its top left at (x, y): the cheapest draw SDL has,
    // the floor the benchmarks compare sprite drawing with.
    void CopyUnscaled(const Texture& texture, int x, int y);
    // Ages and drops the scaled copies; once per frame after drawing.
    void EndFrame();
    // The drawn picture, RGBA8 rows from the top down.
    std::vector<uint8_t> ReadPixels() const;
    // Writes the drawn picture to a PNG file; false (with error set) when it cannot.
    bool SavePng(const std::string& path, std::string& error) const;

    bool Software() const { return software_; }
    size_t ScaledCopyCount() const;
    size_t ScaledCopyBytes() const { return scaledBytes_; }
    // Bytes of scaled copies kept at most.
    void SetScaledCopyBudget(size_t bytes) { scaledBudget_ = bytes; }
    SDL_Renderer* NativeRenderer() const { return renderer_; }

    struct Copy;

private:
    Copy& CopyOf(const Texture& texture);
    SDL_Texture* Scaled(Copy& copy, const Texture& texture, int sx, int sy, int sw, int sh, int dw, int dh, bool flip,
        FilterMode filter);
    void Forget(Copy* copy);

    SDL_Renderer* renderer_;
    bool software_;
    long frame_ = 0;
    size_t scaledBytes_ = 0;
    size_t scaledBudget_ = size_t(256) << 20;
    std::unordered_set<Copy*> copies_;
};

} // namespace norvash
