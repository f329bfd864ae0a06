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
#include "tools/common/ExampleOptions.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>

using namespace norvash;

int main(int argc, char** argv)
{
    CLI::App app("The example UI screen.");
    tools::ExampleOptions example(app);
    std::string resources;
    std::string screen = "examples/UiExample";
    app.add_option("--resources", resources, "The built-in resources folder")->check(CLI::ExistingDirectory);
    app.add_option("--template", screen, "The template to show, a resource path");
    if (auto exitCode = example.Parse(app, argc, argv))
        return *exitCode;
    const PlatformOptions& options = example.platform;
    if (resources.empty())
        resources = Resources::FindInstalled(argv[0]).value_or("resources").string();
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
