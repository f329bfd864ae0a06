// The world camera's pick at a press, over 10,000 sprite renderers of world objects, beside a
// plain loop doing the same tests over the same rectangles held in plain structs.
#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"
#include "world/WorldCamera.h"
#include "world/WorldObject.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace norvash;

namespace {

constexpr int kObjects = 10000;
constexpr int kSide = 100;
constexpr float kSpacing = 1.5f;
constexpr float kPixelsPerUnit = 16;
constexpr int kTexels = 16;
// The pointer stands over the object at this grid cell.
constexpr int kPointerCell = 12;

// One object as the world shows it: its place, order, tint, material and sprite.
struct Layout {
    float x, y;
    int order;
    float alpha;
    bool faded;
    bool flip;
};

// A 100 x 100 grid of 1 x 1 unit sprites, the first few of them stacked under the pointer with
// high orders: every later renderer is then turned away by its order or by its rectangle, as in
// a crowded scene where the pointer lands on the topmost object. One in ten is faded, one in
// twenty tinted transparent.
std::vector<Layout> MakeLayout()
{
    std::vector<Layout> out;
    out.reserve(kObjects);
    const float px = (kPointerCell % kSide) * kSpacing;
    const float py = (kPointerCell / kSide) * kSpacing;
    for (int i = 0; i < kObjects; ++i) {
        Layout l;
        if (i < 4) {
            l.x = px + 0.1f * static_cast<float>(i);
            l.y = py;
            l.order = 900 + i;
        } else {
            l.x = static_cast<float>(i % kSide) * kSpacing;
            l.y = static_cast<float>(i / kSide) * kSpacing;
            l.order = (i * 7919) % 2000 - 1000;
        }
        l.alpha = i % 20 == 7 ? 0.5f : 1;
        l.faded = i % 10 == 3;
        l.flip = i % 2 == 1;
        out.push_back(l);
    }
    return out;
}

std::vector<uint8_t> Pixels()
{
    // Opaque but for a transparent left column.
    std::vector<uint8_t> rgba(static_cast<size_t>(kTexels) * kTexels * 4, 255);
    for (int y = 0; y < kTexels; ++y)
        rgba[static_cast<size_t>(y) * kTexels * 4 + 3] = 0;
    return rgba;
}

Vec3 PointerPoint()
{
    return { (kPointerCell % kSide) * kSpacing + 0.2f, (kPointerCell / kSide) * kSpacing + 0.1f, 0 };
}

void BM_PickAtPress(benchmark::State& state)
{
    Scene::Clear();
    WorldObject::Clear();
    auto texture = Texture::FromPixels(kTexels, kTexels, Pixels());
    const Material* pickable = Material::Default();
    const std::vector<Layout> layout = MakeLayout();
    for (int i = 0; i < kObjects; ++i) {
        const Layout& l = layout[i];
        SceneObject& object = Scene::CreateObject("obj" + std::to_string(i));
        object.transform.localPosition = { l.x, l.y, 0 };
        auto& world = object.AddComponent<WorldObject>();
        world.id = static_cast<uint32_t>(i);
        auto& renderer = object.AddComponent<SpriteRenderer>();
        renderer.sprite = Sprite { texture, { 0, 0, kTexels, kTexels }, { 0.5f, 0.5f }, kPixelsPerUnit };
        renderer.sortingOrder = l.order;
        renderer.color.a = l.alpha;
        renderer.material = l.faded ? Material::FadeBilinear() : pickable;
        renderer.flipX = l.flip;
        world.renderer = Handle<SpriteRenderer>(&renderer);
    }
    const Vec3 point = PointerPoint();
    uint32_t picked = 0;
    for (auto _ : state) {
        WorldObject* found = WorldCamera::Pick(point, pickable);
        picked = found ? found->id : 0xFFFFFFFF;
        benchmark::DoNotOptimize(picked);
    }
    state.counters["renderers"] = static_cast<double>(SpriteRenderer::All().size());
    state.counters["picked"] = picked;
    Scene::Clear();
    WorldObject::Clear();
}
BENCHMARK(BM_PickAtPress)->Unit(benchmark::kMicrosecond);

// Baseline: the same tests in the same order over plain structs in one array, texels read from
// one plain buffer.
void BM_PickBaseline(benchmark::State& state)
{
    struct Plain {
        bool active;
        int order;
        float alpha;
        const Material* material;
        bool flip;
        float x, y;
        float rectX, rectY, width, height;
        float pivotX, pivotY;
        float pixelsPerUnit;
        const std::vector<uint8_t>* texels;
        int textureWidth, textureHeight;
        uint32_t owner;
    };
    const std::vector<uint8_t> texels = Pixels();
    const Material* pickable = Material::Default();
    std::vector<Plain> plain;
    const std::vector<Layout> layout = MakeLayout();
    for (int i = 0; i < kObjects; ++i) {
        const Layout& l = layout[i];
        plain.push_back({ true, l.order, l.alpha, l.faded ? Material::FadeBilinear() : pickable, l.flip, l.x, l.y, 0, 0,
            kTexels, kTexels, 0.5f, 0.5f, kPixelsPerUnit, &texels, kTexels, kTexels, static_cast<uint32_t>(i) });
    }
    const Vec3 point = PointerPoint();
    uint32_t picked = 0;
    for (auto _ : state) {
        int best = -32768;
        const Plain* found = nullptr;
        for (const Plain& p : plain) {
            if (p.order <= best || p.order == 32767 || p.alpha < 0.99f || p.material != pickable || !p.active)
                continue;
            float dx = point.x - p.x;
            if (p.flip)
                dx = -dx;
            const float sx = dx * p.pixelsPerUnit + p.pivotX * p.width;
            const float sy = (point.y - p.y) * p.pixelsPerUnit + p.pivotY * p.height;
            if (!(sx >= 0 && sx < p.width && sy >= 0 && sy < p.height))
                continue;
            const int tx = static_cast<int>(std::floor(sx + p.rectX));
            const int ty = static_cast<int>(std::floor(sy + p.rectY));
            const uint8_t alpha
                = (*p.texels)[(static_cast<size_t>(p.textureHeight - 1 - ty) * p.textureWidth + tx) * 4 + 3];
            if (alpha >= 128) {
                best = p.order;
                found = &p;
            }
        }
        picked = found ? found->owner : 0xFFFFFFFF;
        benchmark::DoNotOptimize(picked);
    }
    state.counters["renderers"] = static_cast<double>(plain.size());
    state.counters["picked"] = picked;
}
BENCHMARK(BM_PickBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
