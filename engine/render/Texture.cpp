/*
 * Turns encoded or raw pixels into textures and keeps the decoded ones within a shared memory
 * budget. Decode reserves the size the header gives, decodes, then hands the pixels to FromPixels.
 * The reservation is given back on failure, or later by the destructor of the texture that took it
 * over.
 */
#include "engine/render/Texture.h"

#include "engine/platform/ImageDecoder.h"
#include "engine/platform/ImageHeader.h"

#include <algorithm>

namespace norvash {

std::atomic<size_t> Texture::decodeBudget_ { NORVASH_PICTURE_BUDGET };
std::atomic<size_t> Texture::decodedBytes_ { 0 };
std::atomic<uint64_t> Texture::nextSerial_ { 1 };

bool Texture::Reserve(size_t bytes)
{
    size_t held = decodedBytes_.load();
    do {
        // Subtracting from the budget, rather than adding to held, avoids overflow: with a budget
        // of 100 and 70 held, 30 fits and 31 does not. A failed exchange reloads held, so the test
        // runs again.
        if (bytes > decodeBudget_.load() || held > decodeBudget_.load() - bytes)
            return false;
    } while (!decodedBytes_.compare_exchange_weak(held, held + bytes));
    return true;
}

std::shared_ptr<Texture> Texture::Decode(std::span<const uint8_t> bytes)
{
    // The budget is taken by the size the header claims, before the decoder allocates anything
    // for the picture; the decoder refuses a picture whose pixels are not of that size.
    const std::optional<ImageHeader> header = ReadImageHeader(bytes);
    if (!header)
        return nullptr;
    const size_t size = size_t(header->width) * header->height * 4;
    if (!Reserve(size))
        return nullptr;
    std::optional<DecodedImage> image = ImageDecoder::Decode(bytes);
    std::shared_ptr<Texture> texture
        = image ? FromPixels(image->width, image->height, std::move(image->rgba)) : nullptr;
    if (!texture || texture->pixels_.size() != size) {
        // budgeted_ is still 0 on a rejected texture, so its destructor gives back nothing and the
        // bytes are returned once.
        decodedBytes_ -= size;
        return nullptr;
    }
    texture->budgeted_ = size;
    return texture;
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, std::vector<uint8_t> rgba)
{
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4)
        return nullptr;
    return std::shared_ptr<Texture>(new Texture(width, height, std::move(rgba)));
}

Texture::Texture(int width, int height, std::vector<uint8_t> rgba)
    : width_(width)
    , height_(height)
    , pixels_(std::move(rgba))
    , serial_(nextSerial_++)
{
    opaque_ = true;
    for (size_t i = 3; i < pixels_.size(); i += 4)
        if (pixels_[i] != 255) {
            opaque_ = false;
            break;
        }
}

Texture::~Texture()
{
    decodedBytes_ -= budgeted_;
}

Color Texture::GetPixel(int x, int y) const
{
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    // Rows are stored from the top, so in a picture 4 high y = 0 reads row 3.
    const uint8_t* p = pixels_.data() + (static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4;
    return { p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f };
}

} // namespace norvash
