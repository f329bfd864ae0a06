// The UI's layout and drawing costs, each beside a baseline measured in the same run:
//   - a layout rebuild of a 500-object tree of nested vertical groups with texts;
//   - drawing that tree headless, unchanged (layout skipped) and with one label changed
//     (layout and one rasterization), beside the same number of plain rectangle fills on the
//     same device;
//   - a frame of 300 unchanged labels, which must rasterize none of them.
#include "engine/loop/FrameLoop.h"
#include "engine/platform/sdl/text/SdlTextRasterizer.h"
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/VerticalLayoutGroup.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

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
        RegisterUiComponents();
        SdlTextRasterizer::Install();
        return p;
    }();
    return *platform;
}

VerticalLayoutGroup& Group(SceneObject& o)
{
    auto& g = o.AddComponent<VerticalLayoutGroup>();
    g.spacing = 2;
    g.childForceExpandHeight = false;
    return g;
}

// A column of groups of 4 groups of 5 texts, 25 objects to a group: about n objects below the
// canvas (n = 500 gives 1 + 20 + 80 + 400).
Canvas& BuildTree(int objects = 500)
{
    Scene::Clear();
    SceneObject& root = Scene::CreateObject("Canvas");
    auto& canvas = root.AddComponent<Canvas>();
    canvas.SetScreenSize(Platform().ScreenSize());
    SceneObject& column = root.AddChild("Column");
    Rect& r = column.GetRect();
    r.anchorMin = { 0, 0 };
    r.anchorMax = { 1, 1 };
    r.sizeDelta = { 0, 0 };
    Group(column);
    for (int i = 0; i < objects / 25; ++i) {
        SceneObject& a = column.AddChild("A" + std::to_string(i));
        Group(a);
        for (int j = 0; j < 4; ++j) {
            SceneObject& b = a.AddChild("B" + std::to_string(j));
            Group(b);
            for (int k = 0; k < 5; ++k) {
                auto& t = b.AddChild("T" + std::to_string(k)).AddComponent<UIText>();
                t.text = "Label " + std::to_string(i * 20 + j * 5 + k);
                t.fontSize = 3;
            }
        }
    }
    return canvas;
}

int ObjectsOf(int objects)
{
    return objects / 25 * 25 + 1;
}

void BM_LayoutRebuild500(benchmark::State& state)
{
    Canvas& canvas = BuildTree();
    canvas.RebuildLayout(); // Texts measured once; the steady state remeasures nothing.
    for (auto _ : state)
        LayoutRebuilder::ForceRebuild(canvas.Object());
    state.counters["objects"] = ObjectsOf(500);
}
BENCHMARK(BM_LayoutRebuild500)->Unit(benchmark::kMicrosecond);

// The same rebuild over trees of 100, 1000 and 10000 objects: its cost per object, which stays
// the same when the layout is linear in the tree.
void BM_LayoutRebuildOf(benchmark::State& state)
{
    const int objects = int(state.range(0));
    Canvas& canvas = BuildTree(objects);
    canvas.RebuildLayout();
    for (auto _ : state)
        LayoutRebuilder::ForceRebuild(canvas.Object());
    state.counters["objects"] = ObjectsOf(objects);
    state.counters["s_per_object"] = benchmark::Counter(double(ObjectsOf(objects)) * double(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LayoutRebuildOf)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same rebuild after a structure changed (a text hidden and shown again): the rebuild
// lists the tree afresh rather than using the listing it kept.
void BM_LayoutRelistOf(benchmark::State& state)
{
    const int objects = int(state.range(0));
    Canvas& canvas = BuildTree(objects);
    canvas.RebuildLayout();
    SceneObject& text = *canvas.Object().Child(0)->Child(0)->Child(0)->Child(0);
    long listings = LayoutRebuilder::ListingCount();
    for (auto _ : state) {
        text.SetActive(false);
        text.SetActive(true);
        LayoutRebuilder::ForceRebuild(canvas.Object());
    }
    state.counters["objects"] = ObjectsOf(objects);
    state.counters["listings_per_rebuild"]
        = double(LayoutRebuilder::ListingCount() - listings) / double(state.iterations());
}
BENCHMARK(BM_LayoutRelistOf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A frame of the tree as it stays: the layout is found unchanged (its signature) and skipped.
void BM_DrawTree500(benchmark::State& state)
{
    Canvas& canvas = BuildTree();
    SdlRenderDevice& device = Platform().Device();
    canvas.Draw(device);
    long rebuilds = LayoutRebuilder::RebuildCount();
    for (auto _ : state)
        canvas.Draw(device);
    state.counters["layouts_per_frame"]
        = double(LayoutRebuilder::RebuildCount() - rebuilds) / double(state.iterations());
}
BENCHMARK(BM_DrawTree500)->Unit(benchmark::kMicrosecond);

// A frame in which one label changes: a layout pass and one rasterization, then drawing.
void BM_DrawTree500OneLabelChanged(benchmark::State& state)
{
    Canvas& canvas = BuildTree();
    SdlRenderDevice& device = Platform().Device();
    canvas.Draw(device);
    UIText* label = canvas.Object().GetComponentInChildren<UIText>();
    long n = 0;
    for (auto _ : state) {
        label->text = (++n % 2) ? "Label changed" : "Label 0";
        canvas.Draw(device);
    }
}
BENCHMARK(BM_DrawTree500OneLabelChanged)->Unit(benchmark::kMicrosecond);

// Baseline: as many fills as the tree has objects, of the size of a label, on the same device.
void BM_Baseline_Fill500(benchmark::State& state)
{
    SdlRenderDevice& device = Platform().Device();
    for (auto _ : state)
        for (int i = 0; i < 501; ++i)
            device.FillRect({ float(i % 20) * 50, float(i / 20) * 70, 48, 18 }, Color { 1, 1, 1, 0.5f });
}
BENCHMARK(BM_Baseline_Fill500)->Unit(benchmark::kMicrosecond);

void BM_Frame300UnchangedLabels(benchmark::State& state)
{
    Scene::Clear();
    SceneObject& root = Scene::CreateObject("Canvas");
    auto& canvas = root.AddComponent<Canvas>();
    canvas.SetScreenSize(Platform().ScreenSize());
    for (int i = 0; i < 300; ++i) {
        SceneObject& o = root.AddChild("L" + std::to_string(i));
        Rect& r = o.GetRect();
        r.anchorMin = r.anchorMax = r.pivot = { 0, 0 };
        r.anchoredPosition = { float(i % 10) * 100, float(i / 10) * 60 };
        r.sizeDelta = { 100, 60 };
        auto& t = o.AddComponent<UIText>();
        t.text = "Label " + std::to_string(i);
        t.fontSize = 18;
    }
    SdlRenderDevice& device = Platform().Device();
    canvas.Draw(device);
    long before = UIText::RenderCount();
    for (auto _ : state)
        canvas.Draw(device);
    state.counters["rasterized_per_frame"] = double(UIText::RenderCount() - before) / double(state.iterations());
}
BENCHMARK(BM_Frame300UnchangedLabels)->Unit(benchmark::kMicrosecond);

// Baseline: the same 300 textures drawn straight onto the device.
void BM_Baseline_Draw300Textures(benchmark::State& state)
{
    SdlRenderDevice& device = Platform().Device();
    std::vector<std::shared_ptr<Texture>> textures;
    for (int i = 0; i < 300; ++i)
        textures.push_back(Texture::FromPixels(80, 25, std::vector<uint8_t>(80 * 25 * 4, 200)));
    for (auto _ : state)
        for (int i = 0; i < 300; ++i)
            device.DrawTexture(*textures[i], { 0, 0, 80, 25 }, { float(i % 10) * 100, float(i / 10) * 60, 80, 25 },
                Color::White(), false, textures[i]->Filter());
}
BENCHMARK(BM_Baseline_Draw300Textures)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
