#include "engine/render/Texture.h"

#include "engine/platform/ImageDecoder.h"

#include <algorithm>

namespace norvash {

std::shared_ptr<Texture> Texture::Decode(std::span<const uint8_t> bytes)
{
    std::optional<DecodedImage> image = ImageDecoder::Decode(bytes);
    if (!image)
        return nullptr;
    return FromPixels(image->width, image->height, std::move(image->rgba));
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
{ }

Texture::~Texture() = default;

Color Texture::GetPixel(int x, int y) const
{
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const uint8_t* p = pixels_.data() + (static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4;
    return { p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f };
}

} // namespace norvash
