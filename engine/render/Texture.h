#pragma once

#include "engine/core/Color.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace norvash {

enum class FilterMode { Point, Bilinear };

// A picture: RGBA pixels kept on the processor (for reading single texels and for making the
// device copy) and, once drawn, a copy on the drawing device that the backend makes lazily on
// the frame thread. Decoding may run on any thread; drawing only on the frame thread.
// Wrapping is always clamp.
class Texture {
public:
    // Decodes PNG or JPEG bytes; null when they do not decode, or when the picture would take
    // the decoded pictures past their memory budget.
    static std::shared_ptr<Texture> Decode(std::span<const uint8_t> bytes);
    // Decoded pictures alive hold at most this many bytes of pixels together (the build setting
    // NORVASH_PICTURE_BUDGET unless set); textures made from pixels are not counted.
    static void SetDecodeBudget(size_t bytes) { decodeBudget_ = bytes; }
    static size_t DecodeBudget() { return decodeBudget_; }
    static size_t DecodedBytes() { return decodedBytes_; }
    // From RGBA8 pixels, rows from the top down (width * height * 4 bytes).
    static std::shared_ptr<Texture> FromPixels(int width, int height, std::vector<uint8_t> rgba);

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    FilterMode Filter() const { return filter_; }
    // Takes effect at the next draw (the backend applies it as it draws).
    void SetFilter(FilterMode filter) { filter_ = filter; }

    // The texel at (x, y) with y counted from the bottom row, as sprite rectangles are; clamped
    // to the edges.
    Color GetPixel(int x, int y) const;
    // RGBA8 rows from the top down.
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    // Every texel's alpha is 1, so a draw of it hides what lies below.
    bool Opaque() const { return opaque_; }
    // A number no other texture of this run has: what tells textures apart where an address
    // could be reused after a texture is freed.
    uint64_t Serial() const { return serial_; }

    // For the drawing backend: its copy of this texture. The pixels never change, so one copy
    // serves for the texture's life.
    struct DeviceCopy {
        virtual ~DeviceCopy() = default;
    };
    DeviceCopy* GetDeviceCopy() const { return device_.get(); }
    void SetDeviceCopy(std::unique_ptr<DeviceCopy> copy) const { device_ = std::move(copy); }

private:
    Texture(int width, int height, std::vector<uint8_t> rgba);
    // Takes bytes from the decode budget; false, taking nothing, when they do not fit.
    static bool Reserve(size_t bytes);
    int width_ = 0;
    int height_ = 0;
    FilterMode filter_ = FilterMode::Bilinear;
    std::vector<uint8_t> pixels_;
    bool opaque_ = false;
    uint64_t serial_ = 0;
    mutable std::unique_ptr<DeviceCopy> device_;
    // The bytes this texture holds of the decode budget.
    size_t budgeted_ = 0;
    static std::atomic<size_t> decodeBudget_;
    static std::atomic<size_t> decodedBytes_;
    static std::atomic<uint64_t> nextSerial_;
};

} // namespace norvash
