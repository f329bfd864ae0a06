// Headless drawing of many 64 x 64 alpha-blended sprites into 1080 x 1920, beside the floor:
// the same count of plain unscaled copies of one texture on the same software renderer.
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Scene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace norvash {
namespace {

constexpr int kWidth = 1080, kHeight = 1920, kSide = 64;

std::shared_ptr<Texture> SoftDisc(int side = kSide)
{
    std::vector<uint8_t> px(side * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float d = std::hypot(x - (side - 1) / 2.0f, y - (side - 1) / 2.0f) / (side / 2.0f);
            uint8_t* p = &px[(y * side + x) * 4];
            p[0] = uint8_t(200 - x);
            p[1] = uint8_t(60 + 2 * y);
            p[2] = 180;
            p[3] = uint8_t(std::clamp(1.2f - d, 0.0f, 1.0f) * 255);
        }
    return Texture::FromPixels(side, side, std::move(px));
}

struct World {
    std::unique_ptr<SdlPlatform> platform;
    std::shared_ptr<Texture> texture = SoftDisc();

    // count sprites at random places on the screen, each drawn at drawnSide pixels: the
    // camera shows 16 * zoom pixels per world unit at z = 0.
    World(int count, float drawnSide, int zoom)
    {
        PlatformOptions options;
        options.headless = true;
        std::string error;
        platform = SdlPlatform::Create(options, error);
        if (!platform)
            throw std::runtime_error(error);
        SceneObject& eye = Scene::CreateObject("camera");
        eye.transform.localPosition = { 0, 0, -10 };
        eye.AddComponent<Camera>().fieldOfView = FieldOfViewFor(kHeight, static_cast<float>(zoom), 10);
        const float pixelsPerUnit = kSide * 16.0f * zoom / drawnSide;
        const float halfW = kWidth / (32.0f * zoom), halfH = kHeight / (32.0f * zoom);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> ux(-halfW, halfW), uy(-halfH, halfH);
        std::uniform_int_distribution<int> order(0, 9);
        for (int i = 0; i < count; ++i) {
            SceneObject& o = Scene::CreateObject("sprite");
            o.transform.localPosition = { ux(random), uy(random), 0 };
            auto& r = o.AddComponent<SpriteRenderer>();
            r.sprite = Sprite::Whole(texture, pixelsPerUnit);
            r.sortingOrder = order(random);
        }
    }
    ~World() { Scene::Clear(); }

    void DrawFrame()
    {
        SdlRenderDevice& d = platform->Device();
        d.Clear(Color::Black());
        Renderer::Draw(d);
        d.Flush();
        d.EndFrame();
    }
};

// range(1): the side of the texture, for the floor of sprites drawn at that size.
void Floor(benchmark::State& state)
{
    World world(0, kSide, 1);
    world.texture = SoftDisc(int(state.range(1)));
    SdlRenderDevice& d = world.platform->Device();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> ux(-32, kWidth - 32), uy(-32, kHeight - 32);
    std::vector<std::pair<int, int>> at(state.range(0));
    for (auto& p : at)
        p = { ux(random), uy(random) };
    for (auto _ : state) {
        d.Clear(Color::Black());
        for (auto [x, y] : at)
            d.CopyUnscaled(*world.texture, x, y);
        d.Flush();
    }
}

// Sprites whose texels map one to one onto pixels.
void Sprites(benchmark::State& state)
{
    World world(int(state.range(0)), kSide, 1);
    world.DrawFrame();
    for (auto _ : state)
        world.DrawFrame();
}

// Pixels per unit and zoom that draw the 64-texel sprites at another size (range(1) pixels).
void SpritesScaled(benchmark::State& state)
{
    World world(int(state.range(0)), float(state.range(1)), 2);
    world.DrawFrame();
    for (auto _ : state)
        world.DrawFrame();
    state.counters["cached"] = double(world.platform->Device().ScaledCopyCount());
}

// The client's own work per sprite without drawing: culling, sorting, projecting, preparing
// the call.
void PrepareOnly(benchmark::State& state)
{
    World world(int(state.range(0)), kSide, 1);
    std::vector<SpriteDraw> draws;
    draws.reserve(state.range(0));
    for (auto _ : state) {
        draws.clear();
        Renderer::CollectWorld(*Camera::Main(), { kWidth, kHeight }, draws);
        benchmark::DoNotOptimize(draws.data());
    }
    state.counters["us/sprite"] = benchmark::Counter(
        state.iterations() * state.range(0) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same work with a plain loop over the sprites' positions: the floor for that cost.
void PrepareFloor(benchmark::State& state)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> u(-30, 30);
    std::vector<std::pair<float, float>> at(state.range(0));
    for (auto& p : at)
        p = { u(random), u(random) };
    std::vector<SpriteDraw> draws;
    draws.reserve(state.range(0));
    for (auto _ : state) {
        draws.clear();
        for (auto [x, y] : at)
            draws.push_back({ nullptr, { 0, 0, 64, 64 }, { std::round(540 + x * 16), std::round(960 - y * 16), 64, 64 },
                {}, false, {} });
        benchmark::DoNotOptimize(draws.data());
    }
    state.counters["us/sprite"] = benchmark::Counter(
        state.iterations() * state.range(0) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(Floor)
    ->Args({ 2000, 64 })
    ->Args({ 10000, 64 })
    ->Args({ 2000, 60 })
    ->Args({ 10000, 60 })
    ->Args({ 2000, 72 })
    ->Args({ 10000, 72 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Sprites)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(SpritesScaled)
    ->Args({ 2000, 60 })
    ->Args({ 10000, 60 })
    ->Args({ 2000, 72 })
    ->Args({ 10000, 72 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PrepareOnly)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(PrepareFloor)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace norvash

BENCHMARK_MAIN();
