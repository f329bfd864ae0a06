// Costs of the GUI key-path walk and of node creation, each beside the simplest program doing
// the same work: resolving the same objects by name and writing the field directly, and copying
// the same template without applying any keys.
#include "engine/loop/FrameLoop.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/services/DataFolder.h"
#include "engine/services/PersistentStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiComponents.h"
#include "gui/GUINode.h"
#include "gui/GuiComponents.h"
#include "settings/Props.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
std::atomic<long> allocations { 0 };
}

// Counts every allocation, so that the walk's steady state can show it allocates nothing. The
// replacement pair pairs malloc with free, which GCC cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

using namespace norvash;

namespace {

// A canvas with its root node and a menu holding a row holding a button, made from the Flat
// templates by the same messages a server sends.
struct Screen {
    SceneObject* canvas = nullptr;
    GUINode* root = nullptr;

    Screen()
    {
        static bool ready = false;
        if (!ready) {
            // Removed when the benchmark program exits.
            static const test::TempFolder data("bench-gui");
            DataFolder::Set(data.Path());
            Resources::SetRoot(NORVASH_BENCH_RESOURCES);
            RegisterUiComponents();
            RegisterGuiComponents();
            Props::Set("gui", Value("Flat/"));
            ready = true;
        }
        Scene::Clear();
        canvas = &Scene::CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        root = &canvas->AddComponent<GUINode>();
        root->contentNode = Handle<SceneObject>(canvas);
        root->Set({ "menu" }, 0, -1, Value(ValueMap { { "type", "Menu" }, { "text", "Title" } }));
        root->Set({ "menu", "row" }, 0, -1, Value(ValueMap { { "type", "Row" } }));
        root->Set({ "menu", "row", "go" }, 0, -1, Value(ValueMap { { "type", "Button" }, { "text", "Go" } }));
        if (!canvas->FindChild("menu"))
            throw std::runtime_error("the Flat templates are missing");
    }
    ~Screen() { Scene::Clear(); }
};

void BM_SetXThroughThreeNodes(benchmark::State& state)
{
    Screen screen;
    const std::vector<std::string> keys { "menu", "row", "go", "x" };
    const Value value(12.5f);
    long before = allocations.load();
    for (auto _ : state)
        screen.root->Set(keys, 0, -1, value);
    state.counters["allocs/iter"]
        = benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SetXThroughThreeNodes);

// A list of 100 texts: every key of a path offers the call to the setters of the whole subtree
// below the node it reaches, so a message into a big list costs more than one into a small menu.
void BM_SetXInAListOf100(benchmark::State& state)
{
    Screen screen;
    screen.root->Set({ "list" }, 0, -1, Value(ValueMap { { "type", "List" } }));
    for (int i = 0; i < 100; ++i)
        screen.root->Set(
            { "list", "t" + std::to_string(i) }, 0, -1, Value(ValueMap { { "type", "Text" }, { "text", "item" } }));
    const std::vector<std::string> keys { "list", "t50", "x" };
    const Value value(12.5f);
    for (auto _ : state)
        screen.root->Set(keys, 0, -1, value);
}
BENCHMARK(BM_SetXInAListOf100);

// The floor: the same three lookups by name through the same content objects, and the write.
void BM_Baseline_FindByNameAndWrite(benchmark::State& state)
{
    Screen screen;
    const std::vector<std::string> keys { "menu", "row", "go", "x" };
    for (auto _ : state) {
        SceneObject* o = screen.canvas;
        for (size_t i = 0; i + 1 < keys.size(); ++i)
            o = o->GetComponent<GUINode>()->contentNode.Get()->FindChild(keys[i]);
        o->GetRect().anchoredPosition.x = 12.5f;
        benchmark::DoNotOptimize(o);
    }
}
BENCHMARK(BM_Baseline_FindByNameAndWrite);

void BM_CreateButtonFromMessage(benchmark::State& state)
{
    Screen screen;
    const std::vector<std::string> keys { "b" };
    const Value map(ValueMap { { "type", "Button" }, { "text", "Go" }, { "width", 300.0f }, { "align", "b" } });
    for (auto _ : state) {
        screen.root->Set(keys, 0, -1, map);
        screen.canvas->FindChild("b")->Destroy();
        Scene::FlushDestroyed();
    }
}
BENCHMARK(BM_CreateButtonFromMessage);

// The floor: copying the same template into the same place, and destroying it.
void BM_Baseline_InstantiateTemplate(benchmark::State& state)
{
    Screen screen;
    const SceneObject* prototype = Resources::LoadTemplate("Flat/Button");
    for (auto _ : state) {
        SceneObject& copy = Scene::Instantiate(*prototype, screen.canvas);
        copy.Destroy();
        Scene::FlushDestroyed();
    }
}
BENCHMARK(BM_Baseline_InstantiateTemplate);

} // namespace

BENCHMARK_MAIN();
