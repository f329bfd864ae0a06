#pragma once

#include "engine/platform/ImageDecoder.h"
#include "engine/platform/ImageHeader.h"

#include <SDL_image.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace norvash {

// The SDL2_image functions the client calls, from the library opened at run time.
struct SdlImageApi {
    decltype(&IMG_LoadPNG_RW) loadPng = nullptr;
    decltype(&IMG_LoadJPG_RW) loadJpg = nullptr;
    decltype(&IMG_SavePNG) savePng = nullptr;
};

// SDL2_image, opened at run time rather than linked: with its TIFF, WebP, JBIG, LERC and JPEG
// readers it is eight shared objects the first frame does not need, since PNG pictures (the
// built-in sheets, the window icon) are read with libpng directly. It is opened at the first
// JPEG, the first PNG libpng's reading would not give the same pixels for, or the first
// screenshot.
//
// Thread-safe: the decode workers may ask for it at once; the first opens it, the others wait.
class SdlImageLibrary {
public:
    // The functions, opening the library first if need be. Null when it cannot be opened;
    // *error then says why. The first failure for a reason is logged once.
    static const SdlImageApi* Get(std::string* error = nullptr);

    // The names the loader tries, first found first (a file name or a path). The next Get opens
    // again with them; what was opened stays open, and tables already handed out stay valid.
    // The default is the library this client was built against.
    static void SetNames(std::vector<std::string> names);
    static std::vector<std::string> DefaultNames();
};

// Decodes the bytes through SDL2_image as the format given, into RGBA8 rows from the top down.
// Nothing when the library cannot be opened or the bytes do not decode.
std::optional<DecodedImage> DecodeWithSdlImage(std::span<const uint8_t> bytes, ImageHeader::Format format);

} // namespace norvash
