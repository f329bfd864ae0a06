#pragma once

#include "engine/core/Vec2.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvash {

// What the command line decides about the platform.
struct PlatformOptions {
    // No window and no display: drawing goes into an off-screen surface.
    bool headless = false;
    // Pixels; nothing for the default (1080 x 1920 headless; a window of the shape of 540 x 960,
    // as large as fits the display).
    std::optional<Vec2> screenSize;
    // Seconds per frame for the fixed-step loop; nothing for real time.
    std::optional<double> fixedStep;
    // Windows only: draw with the software renderer even where a GPU is there.
    bool softwareRenderer = false;
    std::string title = "Norvash";
    // A PNG file for the window's icon; empty for none.
    std::string iconPath;
    // An input script (see InputScript) fed each frame; empty for none.
    std::string inputScript;

    // A screenshot of the first frame drawn at or after a real time, written to a PNG file.
    struct Shot {
        double at = 0;
        std::string path;
    };
    std::vector<Shot> screenshots;
    // Ends the loop after the last screenshot is written.
    bool quitAfterScreenshots = false;

    // A screen size written "WIDTHxHEIGHT" in pixels, each from 16 to 16384; none otherwise.
    static std::optional<Vec2> ParseScreenSize(std::string_view text);

    static constexpr Vec2 kWindowSize { 540, 960 };
    static constexpr Vec2 kHeadlessSize { 1080, 1920 };
};

} // namespace norvash
