#include "engine/platform/sdl/device/SdlDevicePlatform.h"

#include "engine/core/Log.h"
#include "engine/render/Screen.h"

#include <SDL.h>

#include <cctype>
#include <utility>

namespace norvash {

std::vector<std::string> SdlDevicePlatform::PreferredLanguages()
{
    std::vector<std::string> languages;
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales)
        return languages;
    for (const SDL_Locale* locale = locales; locale->language; ++locale) {
        std::string language = locale->language;
        for (char& c : language)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        languages.push_back(std::move(language));
    }
    SDL_free(locales);
    return languages;
}

bool SdlDevicePlatform::OpenUrl(const std::string& url)
{
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Error(std::string("SDL_OpenURL ") + SDL_GetError());
        return false;
    }
    return true;
}

SDL_Window* SdlDevicePlatform::Window()
{
    // The client opens one window; SDL numbers windows from 1 in the order they are made.
    for (Uint32 id = 1; id <= 16; ++id) {
        if (SDL_Window* window = SDL_GetWindowFromID(id))
            return window;
    }
    return nullptr;
}

void SdlDevicePlatform::ApplyOrientation(ScreenOrientation orientation)
{
    const char* hint = "LandscapeLeft LandscapeRight Portrait PortraitUpsideDown";
    if (orientation == ScreenOrientation::Portrait)
        hint = "Portrait";
    else if (orientation == ScreenOrientation::LandscapeLeft)
        hint = "LandscapeLeft";
    SDL_SetHint(SDL_HINT_ORIENTATIONS, hint);

    SDL_Window* window = Window();
    if (!window)
        return;
    if (orientation == ScreenOrientation::AutoRotation) {
        SDL_SetWindowResizable(window, SDL_TRUE);
        return;
    }
    SDL_SetWindowResizable(window, SDL_FALSE);
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    bool portrait = orientation == ScreenOrientation::Portrait;
    if ((portrait && width > height) || (!portrait && height > width)) {
        SDL_SetWindowSize(window, height, width);
        int pixelsWide = 0, pixelsHigh = 0;
        SDL_GetWindowSizeInPixels(window, &pixelsWide, &pixelsHigh);
        // Known at once, before the window's resize event reaches the platform.
        Screen::SetSize({ static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh) });
    }
}

} // namespace norvash
