// Costs of the world's hot paths, each beside the simplest program doing the same work: a frame
// of many moving objects, one setObject message applied to an object, and objects created and
// removed.
#include "assets/Loader.h"
#include "assets/SpriteData.h"
#include "engine/core/Log.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "net/InPacket.h"
#include "net/OutPacket.h"
#include "net/PacketType.h"
#include "tools/sprpack/PngImage.h"
#include "world/WorldCamera.h"
#include "world/WorldObject.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace norvash;

namespace {

// An angle sheet of four 16 x 32 sprites, with a walk of four frames for facing 3.
std::shared_ptr<SpriteData> Sheet()
{
    // Four sprites of 16 x 32 side by side fill the 64 x 32 image exactly; the last one starts at
    // x = 48.
    sprpack::PngImage img(64, 32);
    for (auto& b : img.rgba)
        b = 200;
    std::vector<uint8_t> png = img.Encode();
    std::vector<uint8_t> s;
    auto u8 = [&](int v) { s.push_back(static_cast<uint8_t>(v)); };
    // Writes the low byte first, so 0x1234 goes out as 34 12.
    auto u16 = [&](int v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    };
    // The PNG's length takes three bytes, low 16 bits first, then the rest: 70000 (0x11170)
    // becomes 70 11 01.
    u16(static_cast<int>(png.size() & 0xFFFF));
    u8(static_cast<int>(png.size() >> 16));
    s.insert(s.end(), png.begin(), png.end());
    u8(0x44);
    for (int i = 0; i < 4; ++i) {
        u16(16 * i);
        u16(0);
        u16(16);
        u16(32);
        // The mask turns a negative offset into its 16-bit two's complement: -8 is written as
        // 0xFFF8, bytes F8 FF.
        u16(-8 & 0xFFFF);
        u16(-32 & 0xFFFF);
    }
    // Must equal the number of names in the loop below, as the 4 written after each name must
    // equal its frame indices.
    u8(2);
    for (const char* name : { "Walk3", "Idle3" }) {
        u8(static_cast<int>(std::string_view(name).size()));
        s.insert(s.end(), name, name + std::string_view(name).size());
        u8(10);
        u8(4);
        for (int f = 0; f < 4; ++f)
            u8(f);
    }
    return std::make_shared<SpriteData>(s);
}

// Gives a benchmark an empty scene, a fixed step of 1/30 and a main camera. The step is set before
// the one frame is run, and that frame runs before the camera or any object exists.
void Setup()
{
    Log::SetEnabled(false);
    Scene::Clear();
    WorldObject::Clear();
    FrameLoop::Reset();
    FrameLoop::SetFixedStep(1.0 / 30);
    FrameLoop::RunFrame(); // a time step for the frame phases below
    SceneObject& camera = Scene::CreateObject("Camera");
    camera.transform.localPosition = { 0, 0, WorldCamera::DIST };
    camera.AddComponent<Camera>().MakeMain();
}

void BM_FrameOf10000MovingObjects(benchmark::State& state)
{
    Setup();
    auto sheet = Sheet();
    std::vector<WorldObject*> objects;
    for (int i = 0; i < 10000; ++i) {
        SceneObject& o = Scene::CreateObject("obj");
        auto& w = o.AddComponent<WorldObject>();
        w.SetSpriteData(sheet);
        w.Play("Walk3");
        w.SetOrder(i % 100);
        // A 100 x 100 grid with depths from 0 to -6: object 250 stands at x = 0, y = -48, z = -5.
        o.transform.localPosition = { float(i % 100) - 50, float(i / 100) - 50, -float(i % 7) };
        objects.push_back(&w);
    }
    for (auto _ : state) {
        // Restarting the motions is bookkeeping that the plain baseline also leaves out of its
        // time. Each motion starts from where the object now stands, so positions drift on from
        // one iteration to the next.
        state.PauseTiming();
        // Every object walks a long way, so that each frame moves it.
        for (WorldObject* w : objects) {
            w->x1 = w->Object().transform.localPosition.x;
            w->y1 = w->Object().transform.localPosition.y;
            w->x2 = w->x1 + 10;
            w->y2 = w->y1 - 5;
            w->time = 0;
            w->length = 1000;
        }
        state.ResumeTiming();
        // The two phases are called directly, so the time covers them alone and not a whole
        // RunFrame.
        Scene::RunUpdate();
        Scene::RunLateUpdate();
    }
    Scene::Clear();
}
BENCHMARK(BM_FrameOf10000MovingObjects)->Unit(benchmark::kMicrosecond);

// Baseline: the same arithmetic on plain structs (motion, depth scale, the animation's frame, the
// screen point of the fading test).
void BM_FrameOf10000PlainStructs(benchmark::State& state)
{
    struct Plain {
        float x1, y1, x2, y2, time, length;
        float x, y, z, scale, animTime;
        int frame;
        bool shown;
    };
    std::vector<Plain> plain(10000);
    for (int i = 0; i < 10000; ++i)
        plain[i] = { 0, 0, 0, 0, 0, 0, float(i % 100) - 50, float(i / 100) - 50, -float(i % 7), 1, 0, 0, true };
    const float dt = 1.0f / 30;
    const float focal = 800, cx = 540, cy = 960;
    for (auto _ : state) {
        state.PauseTiming();
        for (Plain& p : plain) {
            p.x1 = p.x;
            p.y1 = p.y;
            p.x2 = p.x + 10;
            p.y2 = p.y - 5;
            p.time = 0;
            p.length = 1000;
        }
        state.ResumeTiming();
        for (Plain& p : plain) {
            // A length of 0 means standing still, and the test also keeps the division below from
            // dividing by zero. With a length of 1000 restarted in each iteration, t is only about
            // 0.000033, so no motion ends here.
            if (p.length != 0) {
                p.time += dt;
                float t = std::min(1.0f, p.time / p.length);
                p.x = std::lerp(p.x1, p.x2, t);
                p.y = std::lerp(p.y1, p.y2, t);
                if (p.time >= p.length)
                    p.length = 0;
            }
            // Depth 0 gives scale 1 and depth -6 gives (-10 + 6) / -10 = 0.4.
            p.scale = (-10 - p.z) / -10;
            p.animTime += dt;
            // Frames run from 1 to 4, ten per unit of animTime: 0.25 gives 2.5, cut to 2, hence
            // frame 3.
            p.frame = 1 + static_cast<int>(p.animTime * 100 / 10) % 4;
            // Since z lies between -6 and 0, depth lies between 4 and 10 and is never zero in the
            // divisions below.
            float depth = p.z + 10;
            float sy = cy / 2 + p.y * focal / depth;
            // Nothing else uses the screen x, so without this the compiler could drop its
            // computation.
            benchmark::DoNotOptimize(cx / 2 + p.x * focal / depth);
            // At z = 0, y = 0 gives sy = 480, above the limit of 470.4, while y = -1 gives 400 and
            // is not shown.
            p.shown = sy > 0.49f * cy;
        }
        benchmark::DoNotOptimize(plain.data());
    }
}
BENCHMARK(BM_FrameOf10000PlainStructs)->Unit(benchmark::kMicrosecond);

// One setObject message of 8 visual keys for an object that exists.
OutPacket EightKeys(uint32_t id)
{
    // The id comes first, then key and value pairs with no count before them; a reader goes on
    // until the bytes run out.
    OutPacket p(PacketType::setObject);
    p.GetWriter().WriteUInt32(id);
    auto pair = [&](const char* key, const Value& v) {
        p.writeString(key);
        p.writeValue(v);
    };
    pair("x", Value(1.5f));
    pair("y", Value(-2.0f));
    pair("z", Value(0.5f));
    pair("i", Value(12));
    pair("angle", Value(3));
    pair("anim", Value("Walk"));
    pair("mx", Value(4.0f));
    pair("mt", Value(2.0f));
    return p;
}

// Returns the packet's bytes as they are, in a vector of their own that outlives the packet and
// can be read again in each iteration.
std::vector<uint8_t> Sealed(OutPacket packet)
{
    std::vector<uint8_t> frame = packet.GetBuffer();
    return frame;
}

void BM_SetObjectEightKeys(benchmark::State& state)
{
    Setup();
    auto sheet = Sheet();
    std::vector<uint8_t> frame = Sealed(EightKeys(7));
    {
        // Applied once before timing so that object 7 exists: the lookup below relies on it, and
        // the loop then measures updates, not a creation.
        InPacket first { std::span<const uint8_t>(frame) };
        WorldObject::Set(first);
    }
    // The message carries no "view" key, so the sheet is given to the object directly.
    WorldObject::objects[7]->SetSpriteData(sheet);
    for (auto _ : state) {
        // Reading uses a packet up, so each iteration needs a fresh one over the same bytes.
        InPacket packet { std::span<const uint8_t>(frame) };
        WorldObject::Set(packet);
    }
    Scene::Clear();
    WorldObject::Clear();
}
BENCHMARK(BM_SetObjectEightKeys);

// Baseline: decoding the same message without applying it.
void BM_DecodeEightKeys(benchmark::State& state)
{
    std::vector<uint8_t> frame = Sealed(EightKeys(7));
    for (auto _ : state) {
        InPacket packet { std::span<const uint8_t>(frame) };
        // Reads must follow the order in which EightKeys wrote: the id, then each key before its
        // value.
        benchmark::DoNotOptimize(packet.GetReader().ReadUInt32());
        while (packet.Available() > 0) {
            std::string key = packet.readString();
            Value value = packet.readValue();
            benchmark::DoNotOptimize(key);
            benchmark::DoNotOptimize(value);
        }
    }
}
BENCHMARK(BM_DecodeEightKeys);

// 1,000 objects created with a sheet the cache holds, then removed.
void BM_CreateAndRemove1000(benchmark::State& state)
{
    Setup();
    // The key must match the "view" value in the add messages, and the entry must be there before
    // the first of them is applied.
    Loader::cache["hero.spr"] = Asset(Sheet());
    std::vector<std::vector<uint8_t>> adds, removes;
    for (uint32_t id = 0; id < 1000; ++id) {
        OutPacket add(PacketType::setObject);
        add.GetWriter().WriteUInt32(id);
        add.writeString("view");
        add.writeValue(Value("hero.spr"));
        add.writeString("x");
        add.writeValue(Value(float(id % 40)));
        adds.push_back(Sealed(std::move(add)));
        // A message with an id and no keys is the one that removes the object.
        OutPacket remove(PacketType::setObject);
        remove.GetWriter().WriteUInt32(id);
        removes.push_back(Sealed(std::move(remove)));
    }
    for (auto _ : state) {
        // All 1,000 objects are alive together before the first removal, and the ids are free
        // again for the next iteration.
        for (const auto& f : adds) {
            InPacket p { std::span<const uint8_t>(f) };
            WorldObject::Set(p);
        }
        for (const auto& f : removes) {
            InPacket p { std::span<const uint8_t>(f) };
            WorldObject::Set(p);
        }
        // Kept inside the timed loop so that the cost of destruction counts and destroyed objects
        // don't pile up over the iterations.
        Scene::FlushDestroyed();
    }
    // The rate divides by the elapsed seconds and the inversion turns that into time per object:
    // 10 iterations in 0.02 s give 0.02 / (1000 * 10 * 1e-9) = 2000 ns.
    state.counters["ns_per_object"] = benchmark::Counter(
        1000.0 * state.iterations() * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Loader::Clear();
    Scene::Clear();
}
BENCHMARK(BM_CreateAndRemove1000)->Unit(benchmark::kMicrosecond);

// Baseline: 1,000 plain scene objects with a sprite renderer, created and destroyed.
void BM_CreateAndRemove1000Plain(benchmark::State& state)
{
    Setup();
    // The slots are reused in each iteration; their pointers are good only until the flush that
    // ends it.
    std::vector<SceneObject*> made(1000);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            made[i] = &Scene::CreateObject("obj" + std::to_string(i));
            made[i]->AddComponent<SpriteRenderer>();
        }
        for (SceneObject* o : made)
            o->Destroy();
        Scene::FlushDestroyed();
    }
    state.counters["ns_per_object"] = benchmark::Counter(
        1000.0 * state.iterations() * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Scene::Clear();
}
BENCHMARK(BM_CreateAndRemove1000Plain)->Unit(benchmark::kMicrosecond);

} // namespace

// The benchmarks share one process, and with it the static scene, object table and loader cache,
// so each must clear what it leaves or start with Setup.
BENCHMARK_MAIN();
