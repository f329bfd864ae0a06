// Costs of the GUI key-path walk and of node creation, each beside the simplest program doing
// the same work: resolving the same objects by name and writing the field directly, and copying
// the same template without applying any keys. The series BM_MessageInTreeOf and
// BM_MessageBesideTreeOf show how a message's cost grows with the tree around its path: a
// message to a button at depth 3 of a tree of n buttons, and one to the three-node menu
// beside that tree, each compared with the same message in the smallest tree.
#include "engine/loop/FrameLoop.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/services/DataFolder.h"
#include "engine/services/PersistentStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiComponents.h"
#include "gui/GUINode.h"
#include "gui/GuiComponents.h"
#include "net/InPacket.h"
#include "net/OutPacket.h"
#include "net/PacketType.h"
#include "settings/Props.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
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
    // Counts the screens made: each clears the scene of the one before.
    static inline int generation = 0;
    SceneObject* canvas = nullptr;
    GUINode* root = nullptr;

    Screen()
    {
        ++generation;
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

// A list of 100 texts: a message into a big list, which should cost no more than one into a
// small menu (the nodes keep their subtree's setters by key rather than searching it).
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

// A column "big" of n / 10 columns of 10 buttons each, beside the screen's menu: n buttons and
// n / 10 + 1 columns, every button with its setters, as a long inventory or a chat would have.
// The buttons are created by messages to their own column, which keeps building the tree
// quick; the message below then comes from the root like any other.
void AddTreeOf(Screen& screen, int n)
{
    screen.root->Set({ "big" }, 0, -1, Value(ValueMap { { "type", "Column" } }));
    GUINode* big = screen.canvas->FindChild("big")->GetComponent<GUINode>();
    for (int g = 0; g < n / 10; ++g)
        big->Set({ "g" + std::to_string(g) }, 0, -1, Value(ValueMap { { "type", "Column" } }));
    for (int g = 0; g < n / 10; ++g) {
        GUINode* group = screen.canvas->FindChild("big")->FindChild("g" + std::to_string(g))->GetComponent<GUINode>();
        for (int b = 0; b < 10; ++b)
            group->Set(
                { "b" + std::to_string(b) }, 0, -1, Value(ValueMap { { "type", "Button" }, { "text", "Item" } }));
    }
}

// The screen with the tree of n buttons, built once for all the runs of a benchmark.
Screen& TreeOf(int n)
{
    static std::unique_ptr<Screen> screen;
    static int built = -1;
    static int generation = -1;
    if (!screen || built != n || generation != Screen::generation) {
        screen.reset();
        screen = std::make_unique<Screen>();
        AddTreeOf(*screen, n);
        built = n;
        generation = Screen::generation;
    }
    return *screen;
}

void RunMessages(benchmark::State& state, const std::vector<std::string>& keys)
{
    Screen& screen = TreeOf(int(state.range(0)));
    const Value value(12.5f);
    for (auto _ : state)
        screen.root->Set(keys, 0, -1, value);
    state.SetItemsProcessed(state.iterations());
    state.counters["nodes"] = double(state.range(0));
}

void BM_MessageInTreeOf(benchmark::State& state)
{
    RunMessages(state, { "big", "g5", "b3", "x" });
}
BENCHMARK(BM_MessageInTreeOf)->Arg(100)->Arg(1000)->Arg(10000);

void BM_MessageBesideTreeOf(benchmark::State& state)
{
    RunMessages(state, { "menu", "row", "go", "x" });
}
BENCHMARK(BM_MessageBesideTreeOf)->Arg(100)->Arg(1000)->Arg(10000);

// Whole messages from the frame's bytes to the node, as the controller handles a GUI packet:
// the key path read and split at its dots, the index and the value read, the walk from the root.
void BM_MessageFromBytes(benchmark::State& state)
{
    Screen screen;
    OutPacket out(PacketType::gui);
    out.writeString("menu.row.go.x");
    out.GetWriter().WriteInt16(-1);
    out.writeValue(Value(12.5f));
    const std::vector<uint8_t> frame = out.GetBuffer();
    for (auto _ : state) {
        InPacket packet(frame);
        std::string path = packet.readString();
        std::vector<std::string> names;
        for (size_t start = 0;;) {
            size_t dot = path.find('.', start);
            names.emplace_back(path, start, dot == std::string::npos ? std::string::npos : dot - start);
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        int index = packet.GetReader().ReadInt16();
        Value value = packet.readValue();
        screen.root->Set(names, 0, index, value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageFromBytes);

} // namespace

BENCHMARK_MAIN();
