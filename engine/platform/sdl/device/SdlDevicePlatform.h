#pragma once

#include "engine/services/DevicePlatform.h"

struct SDL_Window;

namespace norvash {

// The device services on SDL: the preferred languages from SDL's locale list, links opened with
// the desktop's browser, and the orientation shown by the shape of the window. Portrait makes
// the window taller than wide and landscape wider than tall, both at a fixed size; automatic
// lets the user resize it freely. On a phone SDL turns the same hint into a rotation.
class SdlDevicePlatform final : public DevicePlatform {
public:
    std::vector<std::string> PreferredLanguages() override;
    bool OpenUrl(const std::string& url) override;
    void ApplyOrientation(ScreenOrientation orientation) override;

private:
    // The client's window when it has one (headless runs have none, and only the hint is set).
    static SDL_Window* Window();
};

} // namespace norvash
