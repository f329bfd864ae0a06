#include "engine/platform/sdl/device/SdlDevicePlatform.h"

#include "engine/core/Log.h"
#include "engine/platform/WindowShape.h"
#include "engine/render/Screen.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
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

namespace {

// What the window keeps, as data on the window itself: the platform and the device services
// each reach the one window through SDL.
constexpr const char* kOrientationKey = "norvash.orientation";
constexpr const char* kShapeKey = "norvash.shape";

// The shape the window opened with, or its present one.
Vec2 ShapeOf(SDL_Window* window)
{
    if (auto* shape = static_cast<Vec2*>(SDL_GetWindowData(window, kShapeKey)))
        return *shape;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return { static_cast<float>(w), static_cast<float>(h) };
}

// The shape turned to the orientation: portrait taller than wide, landscape wider than tall.
Vec2 Oriented(Vec2 shape, bool portrait)
{
    float shortSide = std::min(shape.x, shape.y), longSide = std::max(shape.x, shape.y);
    return portrait ? Vec2 { shortSide, longSide } : Vec2 { longSide, shortSide };
}

void Resize(SDL_Window* window, Vec2 size)
{
    SDL_SetWindowSize(window, static_cast<int>(size.x), static_cast<int>(size.y));
    int pixelsWide = 0, pixelsHigh = 0;
    SDL_GetWindowSizeInPixels(window, &pixelsWide, &pixelsHigh);
    // Known at once, before the window's resize event reaches the platform.
    Screen::SetSize({ static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh) });
}

} // namespace

void SdlDevicePlatform::SetWindowShape(SDL_Window* window, Vec2 shape)
{
    // Owned by the window's data for the life of the process: one small value per window.
    static Vec2 kept;
    kept = shape;
    SDL_SetWindowData(window, kShapeKey, &kept);
}

Vec2 SdlDevicePlatform::UsableArea(SDL_Window* window, int displayIndex)
{
    SDL_Rect usable { 0, 0, 0, 0 };
    if (SDL_GetDisplayUsableBounds(displayIndex, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        return { 16384, 16384 };
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!window || SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
        // Not known before the window manager has framed the window: a usual title bar.
        top = 32;
        left = right = bottom = 0;
    }
    return { static_cast<float>(std::max(16, usable.w - left - right)),
        static_cast<float>(std::max(16, usable.h - top - bottom)) };
}

void SdlDevicePlatform::KeepShape(SDL_Window* window, Vec2 before)
{
    auto orientation
        = static_cast<ScreenOrientation>(reinterpret_cast<intptr_t>(SDL_GetWindowData(window, kOrientationKey)) - 1);
    if (orientation != ScreenOrientation::Portrait && orientation != ScreenOrientation::LandscapeLeft)
        return;
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED))
        return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    Vec2 asked { static_cast<float>(w), static_cast<float>(h) };
    Vec2 shape = Oriented(ShapeOf(window), orientation == ScreenOrientation::Portrait);
    if (WindowShape::Has(shape, asked))
        return;
    Vec2 size = WindowShape::Keep(shape, before, asked, UsableArea(window, SDL_GetWindowDisplayIndex(window)));
    if (size != asked)
        Resize(window, size);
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
    // Stored off by one, so that a window without the data reads as no orientation at all.
    SDL_SetWindowData(window, kOrientationKey, reinterpret_cast<void*>(static_cast<intptr_t>(orientation) + 1));
    SDL_SetWindowResizable(window, SDL_TRUE);
    if (orientation == ScreenOrientation::AutoRotation)
        return;
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED))
        return;
    const bool portrait = orientation == ScreenOrientation::Portrait;
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    const Vec2 now { static_cast<float>(width), static_cast<float>(height) };
    Vec2 shape = Oriented(ShapeOf(window), portrait);
    // Turned: the window keeps its area; then it takes the orientation's shape within that, and
    // shrinks to the display's room if it no longer fits.
    Vec2 size = (portrait && width > height) || (!portrait && height > width) ? Vec2 { now.y, now.x } : now;
    if (!WindowShape::Has(shape, size))
        size = WindowShape::Fit(shape, size);
    Vec2 area = UsableArea(window, SDL_GetWindowDisplayIndex(window));
    if (size.x > area.x || size.y > area.y)
        size = WindowShape::Fit(shape, area);
    if (size != now)
        Resize(window, size);
}

} // namespace norvash
