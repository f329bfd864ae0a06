#include "engine/platform/ImageDecoder.h"
#include "engine/platform/ImageHeader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <mutex>

namespace norvash {

namespace {
// Pictures come from the network: one that claims more pixels than a phone can hold a few of is
// refused rather than allowed to take the memory (16 megapixels, 64 MiB as RGBA). The claim is
// read from the header, before SDL_image allocates a surface of that size.
constexpr uint64_t kMaxPixels = 16ULL << 20;

// SDL keeps per-thread state (the error text of a picture that did not decode) and frees it by
// itself only for threads it made. Pictures are decoded on the HTTP client's workers, which are
// not SDL's, so each decoding thread frees SDL's state for itself when it ends.
struct SdlThreadState {
    ~SdlThreadState() { SDL_TLSCleanup(); }
};
thread_local SdlThreadState sdlThreadState;
} // namespace

std::optional<DecodedImage> ImageDecoder::Decode(std::span<const uint8_t> bytes)
{
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
        return std::nullopt;
    const auto header = ReadImageHeader(bytes);
    if (!header || header->width == 0 || header->height == 0
        || static_cast<uint64_t>(header->width) * header->height > kMaxPixels)
        return std::nullopt;

    (void)&sdlThreadState; // made on the thread's first decode, so that it ends with the thread
    static std::once_flag initOnce;
    std::call_once(initOnce, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });

    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw)
        return std::nullopt;
    // Only the format the header names: SDL_image would otherwise try each format it knows on
    // bytes that are not that one (its SVG reader, say, on any bytes holding "<svg").
    SDL_Surface* loaded = header->format == ImageHeader::Format::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
    if (!loaded)
        return std::nullopt;
    // SDL_image reads the same header, so this only guards against it reading another size.
    if (static_cast<uint32_t>(loaded->w) != header->width || static_cast<uint32_t>(loaded->h) != header->height) {
        SDL_FreeSurface(loaded);
        return std::nullopt;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba)
        return std::nullopt;

    DecodedImage image;
    image.width = rgba->w;
    image.height = rgba->h;
    if (image.width <= 0 || image.height <= 0) {
        SDL_FreeSurface(rgba);
        return std::nullopt;
    }
    const size_t rowBytes = static_cast<size_t>(image.width) * 4;
    image.rgba.resize(rowBytes * image.height);
    SDL_LockSurface(rgba);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(
            image.rgba.data() + y * rowBytes, static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch, rowBytes);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

} // namespace norvash
