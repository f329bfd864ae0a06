#pragma once

#include "engine/platform/PlatformOptions.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <optional>
#include <string>

namespace norvash::tools {

// The command line the example programs share: a window or headless, the screen size, the
// renderer, a fixed step, a timed input script and a screenshot at a moment of real time.
// A program adds its own options to the same app before parsing.
class ExampleOptions {
public:
    PlatformOptions platform;

    explicit ExampleOptions(CLI::App& app)
    {
        app.add_flag("--headless", platform.headless, "No window: draw off-screen");
        app.add_option("--size", size_, "Screen size in pixels, WIDTHxHEIGHT");
        app.add_option("--screenshot", screenshot_, "Write a PNG of the frame drawn at --at seconds, then quit");
        app.add_option("--at", at_, "Seconds of real time for the screenshot")->check(CLI::NonNegativeNumber);
        app.add_option("--fixed-step", step_, "Seconds per frame for the fixed-step loop")->check(CLI::PositiveNumber);
        app.add_option("--input-script", platform.inputScript, "Timed input events")->check(CLI::ExistingFile);
        app.add_flag("--software", platform.softwareRenderer, "Draw with the software renderer in a window");
    }
    // The app holds the addresses of the members.
    ExampleOptions(const ExampleOptions&) = delete;
    ExampleOptions& operator=(const ExampleOptions&) = delete;

    // Parses the command line and completes the platform options: nothing when the program
    // goes on, otherwise the code it exits with (0 after --help, 2 for a bad command line).
    std::optional<int> Parse(CLI::App& app, int argc, char** argv)
    {
        try {
            app.parse(argc, argv);
            if (!size_.empty()) {
                platform.screenSize = PlatformOptions::ParseScreenSize(size_);
                if (!platform.screenSize)
                    throw CLI::ValidationError("--size", "expected WIDTHxHEIGHT, for instance 540x960");
            }
        } catch (const CLI::ParseError& e) {
            return app.exit(e) == 0 ? 0 : 2;
        }
        if (platform.headless && screenshot_.empty()) {
            std::fprintf(stderr, "error: --headless needs --screenshot (nothing else would be seen)\n");
            return 2;
        }
        if (step_ > 0)
            platform.fixedStep = step_;
        else if (platform.headless)
            platform.fixedStep = 1.0 / 30;
        if (!screenshot_.empty()) {
            platform.screenshots.push_back({ at_, screenshot_ });
            platform.quitAfterScreenshots = true;
        }
        return std::nullopt;
    }

private:
    std::string size_;
    std::string screenshot_;
    double at_ = 1;
    double step_ = 0;
};

} // namespace norvash::tools
