// Shows the example UI screen: a column of texts, an input field, a password field, a
// drop-down, a filled bar and a scroll list. Headless, it writes a screenshot.
//
//   ui-demo                                   a 540 x 960 window
//   ui-demo --headless --screenshot shot.png  1080 x 1920, one frame at 1 s, then quits
#include "engine/loop/FrameLoop.h"
#include "engine/platform/sdl/text/SdlTextRasterizer.h"
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TemplateReader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiComponents.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace norvash;

int main(int argc, char** argv)
{
    CLI::App app("The example UI screen.");
    PlatformOptions options;
    std::string size;
    std::string screenshot;
    std::string resources;
    std::string screen = "examples/UiExample";
    double at = 1;
    app.add_flag("--headless", options.headless, "No window: draw off-screen");
    app.add_option("--size", size, "Screen size in pixels, WIDTHxHEIGHT");
    app.add_option("--screenshot", screenshot, "Write a PNG of the frame drawn at --at seconds, then quit");
    app.add_option("--at", at, "Seconds of real time for the screenshot")->check(CLI::NonNegativeNumber);
    app.add_option("--input-script", options.inputScript, "Timed input events")->check(CLI::ExistingFile);
    app.add_option("--resources", resources, "The built-in resources folder")->check(CLI::ExistingDirectory);
    app.add_option("--template", screen, "The template to show, a resource path");
    try {
        app.parse(argc, argv);
        if (!size.empty()) {
            options.screenSize = PlatformOptions::ParseScreenSize(size);
            if (!options.screenSize)
                throw CLI::ValidationError("--size", "expected WIDTHxHEIGHT, for instance 540x960");
        }
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (options.headless && screenshot.empty()) {
        std::fprintf(stderr, "error: --headless needs --screenshot (nothing else would be seen)\n");
        return 2;
    }
    if (options.headless)
        options.fixedStep = 1.0 / 30;
    if (!screenshot.empty()) {
        options.screenshots.push_back({ at, screenshot });
        options.quitAfterScreenshots = true;
    }
    if (resources.empty()) {
        std::filesystem::path next = std::filesystem::path(argv[0]).parent_path() / ".." / ".." / "resources";
        resources = std::filesystem::exists(next) ? next.string() : "resources";
    }
    Resources::SetRoot(resources);

    std::string error;
    auto platform = SdlPlatform::Create(options, error);
    if (!platform) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    RegisterRenderComponents();
    RegisterUiComponents();
    SdlTextRasterizer::Install();

    const SceneObject* proto = nullptr;
    try {
        proto = Resources::LoadTemplate(screen);
    } catch (const TemplateError& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    if (!proto) {
        std::fprintf(stderr, "error: no template %s under %s\n", screen.c_str(), resources.c_str());
        return 1;
    }
    SceneObject& root = Scene::CreateObject("Canvas");
    auto& canvas = root.AddComponent<Canvas>();
    // The screen is laid out for 540 canvas units across, whatever the window's pixels.
    canvas.scaleFactor = platform->ScreenSize().x / 540;
    Scene::Instantiate(*proto, &root);
    FrameLoop::Run();
    Scene::Clear();
    return 0;
}
