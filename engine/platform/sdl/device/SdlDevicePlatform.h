#pragma once

#include "engine/core/Vec2.h"
#include "engine/services/DevicePlatform.h"

struct SDL_Window;

namespace norvash {

// The device services on SDL: the preferred languages from SDL's locale list, links opened with
// the desktop's browser, and the orientation shown by the shape of the window. Portrait makes
// the window taller than wide and landscape wider than tall, each keeping the proportions the
// window opened with while the user resizes it; automatic lets the user give it any shape. On a
// phone SDL turns the same hint into a rotation.
class SdlDevicePlatform final : public DevicePlatform {
public:
    std::vector<std::string> PreferredLanguages() override;
    bool OpenUrl(const std::string& url) override;
    void ApplyOrientation(ScreenOrientation orientation) override;

    // Remembers the proportions the window opened with: the shape that portrait and landscape
    // keep (a window whose shape was never set keeps the one it has when turned).
    static void SetWindowShape(SDL_Window* window, Vec2 shape);
    // The room a window of the display can take: the display's usable area (without panels
    // and docks) less the window's frame.
    static Vec2 UsableArea(SDL_Window* window, int displayIndex);
    // After the user resized the window from before: for portrait and landscape, brings it back
    // to their shape, led by the side the user moved (WindowShape::Keep). Nothing for
    // automatic, a maximized or a full-screen window.
    static void KeepShape(SDL_Window* window, Vec2 before);

private:
    // The client's window when it has one (headless runs have none, and only the hint is set).
    static SDL_Window* Window();
};

} // namespace norvash
