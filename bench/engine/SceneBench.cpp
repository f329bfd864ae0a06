// Costs of the engine core's hot paths, each beside the simplest program doing the same work.
#include "engine/loop/FrameLoop.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateReader.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace norvash;

namespace {

class Counter : public Component {
public:
    int ticks = 0;
    Handle<SceneObject> target;
    void Update() override { benchmark::DoNotOptimize(++ticks); }
};

void Register()
{
    ComponentRegistry::Register<Counter>("Counter").Field("ticks", &Counter::ticks).Field("target", &Counter::target);
}

// A template of 20 objects: a root with 19 children, each with one component pointing at its
// neighbour.
std::string TwentyObjectTemplate()
{
    std::string children;
    for (int i = 0; i < 19; ++i) {
        if (i)
            children += ",";
        children += R"({"name": "c)" + std::to_string(i)
            + R"(", "rect": {"size": [10, 10]}, "components": [{"type": "Counter", "target": "../c)"
            + std::to_string((i + 1) % 19) + R"("}]})";
    }
    return R"({"name": "root", "components": [{"type": "Counter"}], "children": [)" + children + "]}";
}

// Both instantiation benchmarks build copies under one parent and free them in batches
// outside the timed part: pausing the clock costs a system call or two, as much as building
// a few objects, so pausing it for every copy would bury the difference being measured.
constexpr int kCopiesPerBatch = 64;

template <class Build> void RunInstantiation(benchmark::State& state, Build build)
{
    Scene::Clear();
    auto& parent = Scene::CreateObject("parent");
    std::vector<SceneObject::LayoutTouch> touches;
    int built = 0;
    for (auto _ : state) {
        build(parent);
        if (++built == kCopiesPerBatch) {
            state.PauseTiming();
            for (const auto& copy : parent.Children())
                copy->Destroy();
            Scene::FlushDestroyed();
            // As a canvas does every frame: the notes of what layout must look at again
            // would otherwise pile up for the whole run.
            SceneObject::TakeLayoutTouches(touches);
            built = 0;
            state.ResumeTiming();
        }
    }
    state.counters["ns_per_object"]
        = benchmark::Counter(20 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Scene::Clear();
}

void BM_InstantiateTemplate(benchmark::State& state)
{
    Register();
    auto proto = TemplateReader::Read(TwentyObjectTemplate(), "bench.json");
    RunInstantiation(
        state, [&](SceneObject& parent) { benchmark::DoNotOptimize(&Scene::Instantiate(*proto, &parent)); });
}
BENCHMARK(BM_InstantiateTemplate);

// Baseline: the same 20 objects built by hand, as code without templates would: the same
// names, rectangles and components, each target set to its neighbour, and the subtree put
// under the parent (where its components wake) once it is complete.
void BM_InstantiateBaseline(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int i = 0; i < 19; ++i)
        names.push_back("c" + std::to_string(i));
    const std::string rootName = "root";
    RunInstantiation(state, [&](SceneObject& parent) {
        auto root = std::make_unique<SceneObject>(rootName);
        root->AddComponent<Counter>();
        SceneObject* children[19];
        Counter* counters[19];
        for (int i = 0; i < 19; ++i) {
            children[i] = &root->AddChild(names[i]);
            children[i]->GetRect().sizeDelta = { 10, 10 };
            counters[i] = &children[i]->AddComponent<Counter>();
        }
        for (int i = 0; i < 19; ++i)
            counters[i]->target = children[(i + 1) % 19];
        benchmark::DoNotOptimize(&parent.AdoptChild(std::move(root)));
    });
}
BENCHMARK(BM_InstantiateBaseline);

// For comparison only: 20 plain structs of similar size allocated and freed by hand, with no
// scene, components or handles (the baseline of this goal until the one above replaced it).
void BM_InstantiatePlainStructs(benchmark::State& state)
{
    struct Plain {
        std::string name;
        float rect[10];
        std::vector<std::unique_ptr<Plain>> children;
        std::unique_ptr<int> component;
    };
    for (auto _ : state) {
        auto root = std::make_unique<Plain>();
        root->name = "root";
        for (int i = 0; i < 19; ++i) {
            auto c = std::make_unique<Plain>();
            c->name = "c" + std::to_string(i);
            c->component = std::make_unique<int>(i);
            root->children.push_back(std::move(c));
        }
        benchmark::DoNotOptimize(root);
    }
    state.counters["ns_per_object"]
        = benchmark::Counter(20 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InstantiatePlainStructs);

void BM_FrameOf10000Components(benchmark::State& state)
{
    Scene::Clear();
    FrameLoop::Reset();
    FrameLoop::SetFixedStep(1.0 / 30);
    for (int i = 0; i < 100; ++i) {
        auto& o = Scene::CreateObject("o" + std::to_string(i));
        for (int j = 0; j < 100; ++j)
            o.AddChild("c").AddComponent<Counter>();
    }
    for (auto _ : state)
        FrameLoop::RunFrame();
    state.counters["ns_per_component"]
        = benchmark::Counter(10000.0 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Scene::Clear();
}
BENCHMARK(BM_FrameOf10000Components);

// Baseline: a plain loop of 10,000 virtual calls on heap objects.
void BM_VirtualCallLoop10000(benchmark::State& state)
{
    std::vector<std::unique_ptr<Component>> components;
    for (int i = 0; i < 10000; ++i)
        components.push_back(std::make_unique<Counter>());
    for (auto _ : state)
        for (auto& c : components)
            c->Update();
    state.counters["ns_per_component"]
        = benchmark::Counter(10000.0 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VirtualCallLoop10000);

} // namespace

BENCHMARK_MAIN();
