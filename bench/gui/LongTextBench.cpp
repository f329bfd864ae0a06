// What a text costs per frame by its length: Text nodes made from the Flat template by the same
// gui messages a server sends, laid out and drawn headless. A frame of one text of 32,767
// characters, and of eight, stands beside a frame of one short label and of eight, measured in
// the same run; so does the frame in which such a text changes (one layout and one
// rasterization). The counters show how many rasterizations a frame makes.
#include "engine/loop/FrameLoop.h"
#include "engine/platform/sdl/text/SdlTextRasterizer.h"
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/services/DataFolder.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiComponents.h"
#include "gui/GUINode.h"
#include "gui/GuiComponents.h"
#include "settings/Props.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

using namespace norvash;

namespace {

SdlPlatform& Platform()
{
    static std::unique_ptr<SdlPlatform> platform = [] {
        PlatformOptions options;
        options.headless = true;
        options.fixedStep = 1.0 / 30;
        std::string error;
        auto p = SdlPlatform::Create(options, error);
        if (!p) {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            std::exit(1);
        }
        // Removed when the benchmark program exits.
        static const test::TempFolder data("bench-long-text");
        DataFolder::Set(data.Path());
        Resources::SetRoot(NORVASH_BENCH_RESOURCES);
        RegisterUiComponents();
        RegisterGuiComponents();
        Props::Set("gui", Value("Flat/"));
        SdlTextRasterizer::Install();
        return p;
    }();
    return *platform;
}

// Words of five letters and a blank, as a chat log or a rules page would hold them, cut at the
// longest string a message can carry.
std::string LongText()
{
    std::string text;
    while (text.size() < 32767)
        text += "words ";
    text.resize(32767);
    return text;
}

// A canvas with its root node and `count` nodes of a type side by side, each holding `text`.
struct Screen {
    Canvas* canvas = nullptr;
    GUINode* root = nullptr;

    Screen(int count, const std::string& text, const std::string& type = "Text")
    {
        Platform();
        Scene::Clear();
        SceneObject& object = Scene::CreateObject("Canvas");
        canvas = &object.AddComponent<Canvas>();
        canvas->SetScreenSize(Platform().ScreenSize());
        root = &object.AddComponent<GUINode>();
        root->contentNode = Handle<SceneObject>(&object);
        for (int i = 0; i < count; ++i)
            root->Set({ "t" + std::to_string(i) }, 0, -1,
                Value(ValueMap { { "type", type }, { "text", text }, { "x", float(i % 2) * 540 - 270 },
                    { "y", float(i / 2) * 400 - 600 } }));
        if (!object.FindChild("t0"))
            throw std::runtime_error("the Flat templates are missing");
        canvas->Draw(Platform().Device());
    }
    ~Screen() { Scene::Clear(); }
};

void Unchanged(benchmark::State& state, int count, const std::string& text)
{
    Screen screen(count, text);
    SdlRenderDevice& device = Platform().Device();
    long before = UIText::RenderCount();
    for (auto _ : state) {
        device.Clear(Color { 0, 0, 0, 1 });
        screen.canvas->Draw(device);
    }
    state.counters["rasterized_per_frame"] = double(UIText::RenderCount() - before) / double(state.iterations());
}

void BM_Baseline_FrameOneShortText(benchmark::State& state)
{
    Unchanged(state, 1, "Label");
}
BENCHMARK(BM_Baseline_FrameOneShortText)->Unit(benchmark::kMicrosecond);

void BM_FrameOneLongText(benchmark::State& state)
{
    Unchanged(state, 1, LongText());
}
BENCHMARK(BM_FrameOneLongText)->Unit(benchmark::kMicrosecond);

void BM_Baseline_FrameEightShortTexts(benchmark::State& state)
{
    Unchanged(state, 8, "Label");
}
BENCHMARK(BM_Baseline_FrameEightShortTexts)->Unit(benchmark::kMicrosecond);

void BM_FrameEightLongTexts(benchmark::State& state)
{
    Unchanged(state, 8, LongText());
}
BENCHMARK(BM_FrameEightLongTexts)->Unit(benchmark::kMicrosecond);

// A frame in which the text changes: the server sends it anew, its end (or its start)
// different.
void Changed(benchmark::State& state, const std::string& text, const std::string& type = "Text", bool atStart = false)
{
    Screen screen(1, text, type);
    SdlRenderDevice& device = Platform().Device();
    long n = 0;
    for (auto _ : state) {
        // Never one of the texts just laid out.
        std::string next = text;
        std::string number = std::to_string(++n);
        next.replace(atStart ? 0 : next.size() - number.size(), number.size(), number);
        screen.root->Set({ "t0", "text" }, 0, -1, Value(next));
        device.Clear(Color { 0, 0, 0, 1 });
        screen.canvas->Draw(device);
    }
}

void BM_Baseline_FrameShortTextChanged(benchmark::State& state)
{
    Changed(state, "Label");
}
BENCHMARK(BM_Baseline_FrameShortTextChanged)->Unit(benchmark::kMicrosecond);

void BM_FrameLongTextChanged(benchmark::State& state)
{
    Changed(state, LongText());
}
BENCHMARK(BM_FrameLongTextChanged)->Unit(benchmark::kMillisecond);

// Every line after the change moves.
void BM_FrameLongTextChangedAtStart(benchmark::State& state)
{
    Changed(state, LongText(), "Text", true);
}
BENCHMARK(BM_FrameLongTextChangedAtStart)->Unit(benchmark::kMillisecond);

// An input field does not wrap: the same text is one line, hundreds of screens wide.
void BM_Baseline_FrameShortInputChanged(benchmark::State& state)
{
    Changed(state, "Label", "Input");
}
BENCHMARK(BM_Baseline_FrameShortInputChanged)->Unit(benchmark::kMicrosecond);

void BM_FrameLongInputChanged(benchmark::State& state)
{
    Changed(state, LongText(), "Input");
}
BENCHMARK(BM_FrameLongInputChanged)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
