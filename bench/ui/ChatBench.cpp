// A chat kept in a scroll list, as the lobby keeps it: wrapped lines of text in a column under
// a masked viewport, 1080 x 1920 at scale 1.5, scrolled to the newest line. For 40 and 5,000
// lines: the heap in use and the resident memory once the list has been drawn, and the time of a
// frame (drawn in full) beside the same frame with 40 lines. Lines are added four at a time,
// each batch drawn, so every line has been seen. The memory per kept line is the
// difference between the two lists over the 4,960 lines between them.
#include "bench/ui/ChatLines.h"
#include "engine/platform/sdl/text/SdlTextRasterizer.h"
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/VerticalLayoutGroup.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <map>
#include <unistd.h>

using namespace norvash;

namespace {

SdlPlatform& Platform()
{
    static std::unique_ptr<SdlPlatform> platform = [] {
        PlatformOptions options;
        options.headless = true;
        options.screenSize = chat::kScreen;
        options.fixedStep = 1.0 / 30;
        std::string error;
        auto p = SdlPlatform::Create(options, error);
        if (!p) {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            std::exit(1);
        }
        RegisterUiComponents();
        SdlTextRasterizer::Install();
        return p;
    }();
    return *platform;
}

using chat::HeapBytes;
using chat::ResidentBytes;

void Frame()
{
    SdlRenderDevice& device = Platform().Device();
    device.Clear(Color::Black());
    Renderer::Draw(device);
    device.Flush();
    device.EndFrame();
}

void BuildChat(int lines)
{
    chat::Build(lines, Platform().ScreenSize(), Frame);
}

struct Memory {
    double heap = 0;
    double resident = 0;
};
std::map<int, Memory> memory;

void BM_ChatFrame(benchmark::State& state)
{
    const int lines = int(state.range(0));
    Platform();
    Scene::Clear();
    for (int i = 0; i < 3; ++i)
        Frame();
    BuildChat(lines);
    for (int i = 0; i < 5; ++i)
        Frame();
    memory[lines] = { HeapBytes(), ResidentBytes() };
    state.counters["rasterized"] = double(UIText::RenderCount());
    // The part of a frame that tells whether the layout must run.
    Canvas& canvas = *Canvas::Sorted().front();
    auto start = std::chrono::steady_clock::now();
    bool stale = false;
    for (int i = 0; i < 200; ++i)
        stale |= canvas.LayoutStale();
    benchmark::DoNotOptimize(stale);
    state.counters["layout_check_us"]
        = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / 200;
    const long layouts = Canvas::DrawLayouts();
    const long renders = UIText::RenderCount();
    for (auto _ : state)
        Frame();
    state.counters["layouts_per_frame"] = double(Canvas::DrawLayouts() - layouts) / double(state.iterations());
    state.counters["rasterized_per_frame"] = double(UIText::RenderCount() - renders) / double(state.iterations());
    state.counters["heap_mb"] = memory[lines].heap / 1e6;
    state.counters["rss_mb"] = memory[lines].resident / 1e6;
    if (memory.count(40) && lines != 40)
        state.counters["kb_per_line"] = (memory[lines].heap - memory[40].heap) / double(lines - 40) / 1e3;
    Scene::Clear();
}
BENCHMARK(BM_ChatFrame)->Arg(40)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
