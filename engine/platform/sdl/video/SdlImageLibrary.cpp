/*
 * Opens SDL2_image at run time, keeps one table of its functions for the whole process, and
 * decodes PNG or JPEG bytes through it. The first Get runs the stored loader, which opens the
 * library, binds the functions and starts both formats. SetNames only swaps that loader, so it
 * affects later Gets. DecodeWithSdlImage asks for the table on each call and copies the decoded
 * surface into tightly packed RGBA rows.
 */
#include "engine/platform/sdl/video/SdlImageLibrary.h"

#include "engine/core/SharedLibrary.h"

#include <SDL.h>

#include <cstring>

namespace norvash {

namespace {

const SdlImageApi* Load(const std::vector<std::string>& names, std::string& error)
{
    SharedLibrary library = SharedLibrary::Open(names);
    if (!library.IsOpen()) {
        error = "SDL2_image could not be loaded: " + library.Error();
        return nullptr;
    }
    auto* api = new SdlImageApi {};
    decltype(&IMG_Init) init = nullptr;
    library.Bind(init, "IMG_Init");
    library.Bind(api->loadPng, "IMG_LoadPNG_RW");
    library.Bind(api->loadJpg, "IMG_LoadJPG_RW");
    library.Bind(api->savePng, "IMG_SavePNG");
    // One check after all four binds: if it finds an error the table is dropped, so callers never
    // get one that is half filled.
    if (!library.Error().empty()) {
        error = "SDL2_image could not be used: " + library.Error();
        delete api;
        return nullptr;
    }
    init(IMG_INIT_PNG | IMG_INIT_JPG);
    return api;
}

OnDemandLibrary<SdlImageApi>::Loader LoaderOf(std::vector<std::string> names)
{
    return [names = std::move(names)](std::string& error) { return Load(names, error); };
}

// Never freed: see OnDemandLibrary.
OnDemandLibrary<SdlImageApi>& TheLibrary()
{
    static auto* library
        = new OnDemandLibrary<SdlImageApi>(LoaderOf(SdlImageLibrary::DefaultNames()), "Picture decoder unavailable: ");
    return *library;
}

} // namespace

std::vector<std::string> SdlImageLibrary::DefaultNames()
{
    return { NORVASH_LIBSDL2_IMAGE };
}

const SdlImageApi* SdlImageLibrary::Get(std::string* error)
{
    return TheLibrary().Get(error);
}

void SdlImageLibrary::SetNames(std::vector<std::string> names)
{
    TheLibrary().Reset(LoaderOf(std::move(names)));
}

std::optional<DecodedImage> DecodeWithSdlImage(std::span<const uint8_t> bytes, ImageHeader::Format format)
{
    const SdlImageApi* img = SdlImageLibrary::Get();
    // SDL takes the length as an int, so a longer span would not survive the cast below.
    if (!img || bytes.size() > static_cast<size_t>(INT32_MAX))
        return std::nullopt;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw)
        return std::nullopt;
    // Only the format named: SDL_image would otherwise try each format it knows on bytes that
    // are not that one (its SVG reader, say, on any bytes holding "<svg").
    SDL_Surface* loaded = format == ImageHeader::Format::Png ? img->loadPng(rw) : img->loadJpg(rw);
    // The loaders leave the stream open, and closing it before the null check covers both
    // outcomes.
    SDL_RWclose(rw);
    if (!loaded)
        return std::nullopt;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba)
        return std::nullopt;

    DecodedImage image;
    image.width = rgba->w;
    image.height = rgba->h;
    // A negative height would become a huge size_t in the resize below.
    if (image.width <= 0 || image.height <= 0) {
        SDL_FreeSurface(rgba);
        return std::nullopt;
    }
    // The surface's pitch may exceed its pixels' width, so rows are copied singly: at width 3 each
    // takes 12 bytes, and row 2 lands at offset 24.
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
