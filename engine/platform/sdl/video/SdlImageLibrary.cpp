#include "engine/platform/sdl/video/SdlImageLibrary.h"

#include "engine/core/Log.h"
#include "engine/core/SharedLibrary.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace norvash {

namespace {

// Never freed: a table handed out stays valid however late in the process it is used.
struct State {
    std::mutex mutex;
    std::vector<std::string> names = SdlImageLibrary::DefaultNames();
    std::atomic<const SdlImageApi*> api { nullptr };
    bool failed = false;
    std::string error;
    // The last reason logged, so that each decode that fails for it does not log it again.
    std::string logged;
    std::vector<const SdlImageApi*> tables;
};

State& TheState()
{
    static State* state = new State;
    return *state;
}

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
    if (!library.Error().empty()) {
        error = "SDL2_image could not be used: " + library.Error();
        delete api;
        return nullptr;
    }
    init(IMG_INIT_PNG | IMG_INIT_JPG);
    return api;
}

} // namespace

std::vector<std::string> SdlImageLibrary::DefaultNames()
{
    return { NORVASH_LIBSDL2_IMAGE };
}

const SdlImageApi* SdlImageLibrary::Get(std::string* error)
{
    State& s = TheState();
    if (const SdlImageApi* api = s.api.load(std::memory_order_acquire))
        return api;
    std::lock_guard lock(s.mutex);
    if (const SdlImageApi* api = s.api.load(std::memory_order_relaxed))
        return api;
    if (!s.failed) {
        const SdlImageApi* api = Load(s.names, s.error);
        if (api) {
            s.tables.push_back(api);
            s.api.store(api, std::memory_order_release);
            return api;
        }
        s.failed = true;
        if (s.error != s.logged) {
            s.logged = s.error;
            Log::Error("Picture decoder unavailable: " + s.error);
        }
    }
    if (error)
        *error = s.error;
    return nullptr;
}

void SdlImageLibrary::SetNames(std::vector<std::string> names)
{
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    s.names = std::move(names);
    s.api.store(nullptr, std::memory_order_release);
    s.failed = false;
    s.error.clear();
    s.logged.clear();
}

std::optional<DecodedImage> DecodeWithSdlImage(std::span<const uint8_t> bytes, ImageHeader::Format format)
{
    const SdlImageApi* img = SdlImageLibrary::Get();
    if (!img || bytes.size() > static_cast<size_t>(INT32_MAX))
        return std::nullopt;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw)
        return std::nullopt;
    // Only the format named: SDL_image would otherwise try each format it knows on bytes that
    // are not that one (its SVG reader, say, on any bytes holding "<svg").
    SDL_Surface* loaded = format == ImageHeader::Format::Png ? img->loadPng(rw) : img->loadJpg(rw);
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
