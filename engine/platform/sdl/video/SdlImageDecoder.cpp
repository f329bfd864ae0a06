#include "engine/platform/ImageDecoder.h"
#include "engine/platform/ImageHeader.h"
#include "engine/platform/sdl/video/PngReader.h"
#include "engine/platform/sdl/video/SdlImageLibrary.h"

#include <SDL.h>

namespace norvash {

namespace {
// Pictures come from the network: one that claims more pixels than a phone can hold a few of is
// refused rather than allowed to take the memory (16 megapixels, 64 MiB as RGBA). The claim is
// read from the header, before a decoder allocates anything of that size.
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

    std::optional<DecodedImage> image;
    // PNG through libpng, so that the pictures of the first frames do not open SDL2_image; it
    // reads JPEG, and the few PNG it reads its own way.
    PngReadResult png;
    if (header->format == ImageHeader::Format::Png)
        png = ReadPng(bytes);
    if (png.outcome == PngReadResult::Outcome::Decoded) {
        image = std::move(png.image);
    } else if (header->format == ImageHeader::Format::Jpeg || png.outcome == PngReadResult::Outcome::NotTheSame) {
        (void)&sdlThreadState; // made on the thread's first decode, so that it ends with the thread
        image = DecodeWithSdlImage(bytes, header->format);
    }
    // The decoders read the same header, so this only guards against one reading another size.
    if (!image || static_cast<uint32_t>(image->width) != header->width
        || static_cast<uint32_t>(image->height) != header->height)
        return std::nullopt;
    return image;
}

} // namespace norvash
