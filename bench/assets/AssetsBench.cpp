// Costs of the asset layer, each beside the simplest program doing the same work in the same
// run: decoding a large sheet beside decoding its picture alone, loading many assets through
// the loader beside curl fetching them, and the longest frame while big sheets load beside
// the longest frame with nothing to do.
#include "assets/Loader.h"
#include "assets/SpriteData.h"
#include "engine/core/Log.h"
#include "engine/http/HttpClient.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "engine/render/Texture.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "tests/engine/http/nginx/NginxServer.h"
#include "tools/sprpack/PngImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

#include <sched.h>

using namespace norvash;
namespace fs = std::filesystem;

namespace {

double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A 1024 x 1024 picture like real art: smooth shapes with some grain, so it compresses as a
// drawn sheet does rather than as flat colour or pure noise.
std::vector<uint8_t> ArtPng()
{
    sprpack::PngImage img(1024, 1024);
    std::mt19937 random(3);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t* p = img.At(x, y);
            int cx = x % 128 - 64, cy = y % 128 - 64;
            bool inside = cx * cx + cy * cy < 56 * 56;
            p[0] = static_cast<uint8_t>(x / 4 + (random() & 7));
            p[1] = static_cast<uint8_t>(y / 4 + (random() & 7));
            p[2] = static_cast<uint8_t>(inside ? 200 : 40);
            p[3] = inside ? 255 : 0;
        }
    return img.Encode();
}

// The picture with 63 sprites of 128 x 128 and 20 animations of 10 frames.
std::vector<uint8_t> LargeSheet(const std::vector<uint8_t>& png)
{
    std::vector<uint8_t> out;
    auto u16 = [&](int v) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    };
    u16(static_cast<int>(png.size() & 0xFFFF));
    out.push_back(static_cast<uint8_t>(png.size() >> 16));
    out.insert(out.end(), png.begin(), png.end());
    out.push_back(0x40 | 63);
    for (int i = 0; i < 63; ++i) {
        u16(i % 8 * 128);
        u16(i / 8 * 128);
        u16(128);
        u16(128);
        u16(-64 & 0xFFFF);
        u16(-120 & 0xFFFF);
    }
    out.push_back(20);
    for (int a = 0; a < 20; ++a) {
        std::string name = "anim" + std::to_string(a);
        out.push_back(static_cast<uint8_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(10);
        out.push_back(10);
        for (int f = 0; f < 10; ++f)
            out.push_back(static_cast<uint8_t>((a * 3 + f) % 63));
    }
    return out;
}

const std::vector<uint8_t>& SharedPng()
{
    static std::vector<uint8_t> png = ArtPng();
    return png;
}

void BM_DecodeLargeSheet(benchmark::State& state)
{
    auto sheet = LargeSheet(SharedPng());
    for (auto _ : state) {
        SpriteData data(sheet);
        benchmark::DoNotOptimize(data.sprites.data());
    }
}
BENCHMARK(BM_DecodeLargeSheet)->Unit(benchmark::kMillisecond);

// Baseline: the same PNG decoded into a texture, nothing else.
void BM_DecodeLargeSheetPngAlone(benchmark::State& state)
{
    const auto& png = SharedPng();
    for (auto _ : state) {
        auto texture = Texture::Decode(png);
        benchmark::DoNotOptimize(texture.get());
    }
}
BENCHMARK(BM_DecodeLargeSheetPngAlone)->Unit(benchmark::kMillisecond);

// Gives the server process a CPU of its own and keeps every thread of this process (and so
// the curl it starts) off it. The server and the client's frame thread wake each other for
// every request, and the scheduler tends to put such a pair on one CPU, where each waits for
// the other; the download figures would then measure that sharing rather than the client. An
// asset server in use runs on another machine. Nothing is done on a single-CPU machine.
void SeparateCpus(pid_t server)
{
    cpu_set_t ours;
    if (sched_getaffinity(0, sizeof ours, &ours) != 0 || CPU_COUNT(&ours) < 2)
        return;
    int serverCpu = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &ours))
            serverCpu = cpu;
    cpu_set_t theirs;
    CPU_ZERO(&theirs);
    CPU_SET(serverCpu, &theirs);
    sched_setaffinity(server, sizeof theirs, &theirs);
    CPU_CLR(serverCpu, &ours);
    for (const auto& task : fs::directory_iterator("/proc/self/task"))
        sched_setaffinity(static_cast<pid_t>(std::stol(task.path().filename().string())), sizeof ours, &ours);
}

// A folder of assets under /norvash/ and an nginx serving it, for the download benchmarks.
struct AssetServer {
    fs::path root = test::NginxServer::MakeTempFolder("bench-assets");
    std::unique_ptr<test::NginxServer> server;

    AssetServer()
    {
        fs::create_directories(root / "norvash" / "small");
        sprpack::PngImage icon(32, 32);
        std::mt19937 random(5);
        for (int i = 0; i < 500; ++i) {
            for (auto& b : icon.rgba)
                b = static_cast<uint8_t>(random() & 0x3F);
            auto bytes = icon.Encode();
            std::ofstream(root / "norvash" / "small" / (std::to_string(i) + ".png"), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        }
        auto sheet = LargeSheet(SharedPng());
        for (int i = 0; i < 10; ++i)
            std::ofstream(root / "norvash" / ("big" + std::to_string(i) + ".spr"), std::ios::binary)
                .write(reinterpret_cast<const char*>(sheet.data()), static_cast<long>(sheet.size()));
        server = std::make_unique<test::NginxServer>(root);
        SeparateCpus(server->Pid());
        Loader::SetBaseUrl(server->Origin() + "/norvash/");
        Resources::SetRoot(NORVASH_RESOURCES_OUT);
    }
    ~AssetServer()
    {
        server.reset();
        fs::remove_all(root);
    }
    static AssetServer& Get()
    {
        static AssetServer instance;
        return instance;
    }
};

class Host : public Component { };

// Real clocks at a target frame rate (the client runs at 30; 0 runs frames back to back).
void StartRealTimeLoop(int framesPerSecond = 30)
{
    Scene::Clear();
    Routines::StopAll();
    FrameLoop::Reset();
    FrameLoop::SetFixedStep(std::nullopt);
    FrameLoop::SetTargetFrameRate(framesPerSecond);
    Log::SetEnabled(false);
    HttpClient::Instance();
}

// Notes, after the routines of each frame, when every load has ended: the moment the last
// asset is in the cache, before the frame's pacing sleep.
class LoadWatcher : public Component {
public:
    std::vector<RoutineHandle> loads;
    double doneAt = 0;
    void LateUpdate() override
    {
        if (doneAt == 0 && std::all_of(loads.begin(), loads.end(), [](const RoutineHandle& h) { return h.Done(); }))
            doneAt = Now();
    }
};

void BM_Loader500SmallPngs(benchmark::State& state)
{
    AssetServer::Get();
    StartRealTimeLoop(static_cast<int>(state.range(0)));
    auto& watcher = Scene::CreateObject("host").AddComponent<LoadWatcher>();
    long frames = 0;
    for (auto _ : state) {
        Loader::Clear();
        watcher.loads.clear();
        watcher.doneAt = 0;
        double start = Now();
        for (int i = 0; i < 500; ++i)
            watcher.loads.push_back(watcher.StartRoutine(Loader::Load("small/" + std::to_string(i) + ".png")));
        long firstFrame = Time::FrameCount();
        while (watcher.doneAt == 0)
            FrameLoop::RunFrame();
        frames += Time::FrameCount() - firstFrame;
        state.SetIterationTime(watcher.doneAt - start);
        if (!Loader::Get("small/499.png").GetTexture())
            state.SkipWithError("an asset did not load");
    }
    state.counters["assets_per_s"] = benchmark::Counter(500.0 * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    Scene::Clear();
    Loader::Clear();
}
BENCHMARK(BM_Loader500SmallPngs)
    ->Arg(30)
    ->Arg(60)
    ->Arg(0)
    ->ArgName("fps")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

// The HTTP client alone, without decoding or routines: where the loader's time goes.
void BM_HttpClient500SmallPngs(benchmark::State& state)
{
    AssetServer& assets = AssetServer::Get();
    HttpClient& http = HttpClient::Instance();
    for (auto _ : state) {
        std::vector<HttpRequest> requests;
        for (int i = 0; i < 500; ++i)
            requests.push_back(state.range(0)
                    ? http.GetTexture(assets.server->Origin() + "/norvash/small/" + std::to_string(i) + ".png")
                    : http.Get(assets.server->Origin() + "/norvash/small/" + std::to_string(i) + ".png"));
        http.Settle(30);
    }
    state.counters["assets_per_s"] = benchmark::Counter(500.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HttpClient500SmallPngs)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("decode")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// Baseline: one curl process fetching the same 500 URLs in parallel over reused connections.
void BM_Curl500SmallPngs(benchmark::State& state)
{
    AssetServer& assets = AssetServer::Get();
    fs::path config = assets.root / "urls.txt";
    {
        std::ofstream out(config);
        for (int i = 0; i < 500; ++i)
            out << "url = \"" << assets.server->Origin() << "/norvash/small/" << i
                << ".png\"\noutput = \"/dev/null\"\n";
    }
    std::string command = "curl --silent --parallel --parallel-max " + std::to_string(state.range(0)) + " -K '"
        + config.string() + "' 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    state.counters["assets_per_s"] = benchmark::Counter(500.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Curl500SmallPngs)
    ->Arg(50)
    ->Arg(8)
    ->ArgName("parallel")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// The longest frame while ten 1024 x 1024 sheets load at once; with arg 0, while nothing loads.
void BM_LongestFrameWhileSheetsLoad(benchmark::State& state)
{
    AssetServer::Get();
    StartRealTimeLoop();
    auto& host = Scene::CreateObject("host").AddComponent<Host>();
    int sheets = static_cast<int>(state.range(0));
    double longest = 0;
    for (auto _ : state) {
        Loader::Clear();
        std::vector<RoutineHandle> loads;
        for (int i = 0; i < sheets; ++i)
            loads.push_back(host.StartRoutine(Loader::Load("big" + std::to_string(i) + ".spr")));
        // At least a second of frames, and until every sheet is in.
        double until = Now() + 1;
        while (Now() < until
            || !std::all_of(loads.begin(), loads.end(), [](const RoutineHandle& h) { return h.Done(); })) {
            double start = Now();
            FrameLoop::RunFrame();
            longest = std::max(longest, Now() - start);
        }
        if (sheets > 0 && !Loader::Get("big0.spr").GetSpriteData())
            state.SkipWithError("a sheet did not load");
    }
    state.counters["longest_frame_ms"] = longest * 1e3;
    state.counters["target_frame_ms"] = 1e3 / 30;
    Scene::Clear();
    Loader::Clear();
}
BENCHMARK(BM_LongestFrameWhileSheetsLoad)
    ->Arg(10)
    ->Arg(0)
    ->ArgName("sheets")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
