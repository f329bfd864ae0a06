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

void BM_InstantiateTemplate(benchmark::State& state)
{
    Register();
    Scene::Clear();
    auto proto = TemplateReader::Read(TwentyObjectTemplate(), "bench.json");
    auto& parent = Scene::CreateObject("parent");
    for (auto _ : state) {
        SceneObject& copy = Scene::Instantiate(*proto, &parent);
        state.PauseTiming();
        copy.Destroy();
        Scene::FlushDestroyed();
        state.ResumeTiming();
    }
    state.counters["ns_per_object"]
        = benchmark::Counter(20 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Scene::Clear();
}
BENCHMARK(BM_InstantiateTemplate);

// Baseline: allocating and copying 20 plain objects of similar size by hand.
void BM_InstantiateBaseline(benchmark::State& state)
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
BENCHMARK(BM_InstantiateBaseline);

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
