// The demo lobby's frame as the client draws it, beside the floor: the same rectangles drawn
// with SDL's plain unscaled, untinted copies on the same device in the same run.
//
// The client runs in this process (headless, 1080 x 1920, 30 frames/s) against the demo server
// started as a child process, logs in through a server script and, once the lobby shows (the
// world walking, the progress bar running, the chat), times each frame's drawing for three
// seconds: from the end of the frame's updates (a LateUpdate) to the end of drawing (the first
// service's frame end, after SDL's queued draws are carried out). After each frame the same
// frame's draws are recorded, and every texture or fill is drawn again as a plain copy of a
// texture of its visible size (the texture's pixels, or the fill's colour), untinted, with
// SDL's usual blending: that is the floor.
#include "app/ClientApp.h"
#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace norvash;
namespace fs = std::filesystem;

namespace {

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The rectangles of a frame, cut to their clips, with the pixels a plain copy of each shows.
class Recorder : public RenderDevice {
public:
    struct Rect {
        SDL_Rect at;
        const Texture* texture; // null for a fill
        Color color;
    };
    explicit Recorder(Vec2 screen)
        : screen_(screen)
        , clip_ { 0, 0, int(screen.x), int(screen.y) }
    { }
    Vec2 ScreenSize() const override { return screen_; }
    void DrawTexture(const Texture& t, const RectF&, const RectF& d, Color, bool, FilterMode) override
    {
        Add(d, &t, Color::White());
    }
    void FillRect(const RectF& d, Color c) override { Add(d, nullptr, c); }
    void SetClip(const std::optional<RectF>& c) override
    {
        SDL_Rect screen { 0, 0, int(screen_.x), int(screen_.y) };
        if (!c) {
            clip_ = screen;
            return;
        }
        SDL_Rect r { int(std::lround(c->x)), int(std::lround(c->y)), int(std::lround(c->width)),
            int(std::lround(c->height)) };
        if (!SDL_IntersectRect(&r, &screen, &clip_))
            clip_ = { 0, 0, 0, 0 };
    }
    std::vector<Rect> rects;

private:
    void Add(const RectF& d, const Texture* t, Color c)
    {
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.width) || !std::isfinite(d.height))
            return;
        SDL_Rect r { int(std::lround(d.x)), int(std::lround(d.y)), int(std::lround(d.width)),
            int(std::lround(d.height)) };
        SDL_Rect cut;
        if (SDL_IntersectRect(&r, &clip_, &cut))
            rects.push_back({ cut, t, c });
    }
    Vec2 screen_;
    SDL_Rect clip_;
};

struct Figures {
    double drawSeconds = 0;
    double floorSeconds = 0;
    int frames = 0;
    // Only the frames that differed from the one before, and were drawn.
    double drawnSeconds = 0;
    int drawnFrames = 0;
    size_t rects = 0;
    bool ok = false;
};

// Marks the end of a frame's updates.
class DrawStart : public Component {
public:
    static inline double at = 0;
    void LateUpdate() override { at = Now(); }
};

class Measure : public FrameService {
public:
    explicit Measure(Figures& f)
        : figures_(f)
    { }
    ~Measure() override
    {
        for (auto& [key, t] : floors_)
            SDL_DestroyTexture(t);
    }
    // Logs in as a user would: a click on the name field, the name typed, a click on Play.
    void OnFrameStart() override
    {
        if (!Scene::Find("DrawStart"))
            Scene::CreateObject("DrawStart").AddComponent<DrawStart>();
        const double t = Time::RealTime();
        if (step_ == 0 && t > 4 && Click("login", "name"))
            step_ = 1, stepAt_ = t;
        else if (step_ == 1 && t > stepAt_ + 0.2)
            Release(), step_ = 2, stepAt_ = t;
        else if (step_ == 2 && t > stepAt_ + 0.2)
            Input::InjectText("Bench"), step_ = 3, stepAt_ = t;
        else if (step_ == 3 && t > stepAt_ + 0.2 && Click("login", "play"))
            step_ = 4, stepAt_ = t;
        else if (step_ == 4 && t > stepAt_ + 0.2)
            Release(), step_ = 5;
        else if (step_ == 5 && Find("lobby", "say"))
            lobbyFlag = true, step_ = 6;
    }
    void OnFrameEnd() override
    {
        SdlRenderDevice* latest = SdlRenderDevice::Latest();
        if (!latest)
            return;
        SdlRenderDevice& device = *latest;
        device.Flush();
        const double end = Now();
        const bool inLobby = Scene::Find("DrawStart") && lobbySince_ > 0;
        if (lobbySince_ == 0 && Time::RealTime() > 1 && LobbyShown())
            lobbySince_ = Time::RealTime();
        if (!inLobby || Time::RealTime() < lobbySince_ + 1)
            return;
        if (Time::RealTime() > lobbySince_ + 4 || figures_.frames >= 90) {
            figures_.ok = true;
            FrameLoop::Quit();
            return;
        }
        figures_.drawSeconds += end - DrawStart::at;
        ++figures_.frames;
#if __has_include("engine/render/DrawList.h")
        // Frames whose draws are those on screen are not drawn again.
        const bool drawn = Renderer::Replays() != replays_;
        replays_ = Renderer::Replays();
#else
        const bool drawn = true;
#endif
        if (drawn) {
            ++figures_.drawnFrames;
            figures_.drawnSeconds += end - DrawStart::at;
        }

        Recorder recorder(device.ScreenSize());
        Renderer::Draw(recorder);
        SDL_Renderer* sdl = device.NativeRenderer();
        std::vector<std::pair<SDL_Texture*, SDL_Rect>> copies;
        for (const Recorder::Rect& r : recorder.rects)
            copies.push_back({ FloorTexture(sdl, r), r.at });
        figures_.rects += copies.size();
        const double start = Now();
        device.Clear(Color::Black());
        for (const auto& [t, at] : copies) {
            SDL_Rect src { 0, 0, at.w, at.h };
            SDL_RenderCopy(sdl, t, &src, &at);
        }
        device.Flush();
        figures_.floorSeconds += Now() - start;
    }

private:
    static bool LobbyShown()
    {
        return Scene::Find("Canvas") && lobbyFlag;
    }
    // A texture of the rectangle's size holding what a plain copy shows: the texture's texels
    // from its top left (repeated where the rectangle is larger), or the fill's colour.
    SDL_Texture* FloorTexture(SDL_Renderer* sdl, const Recorder::Rect& r)
    {
        const uint64_t key = (uint64_t(uintptr_t(r.texture)) << 24) ^ (uint64_t(r.at.w) << 12) ^ uint64_t(r.at.h)
            ^ (r.texture ? 0 : uint64_t(r.color.r * 255) << 40 ^ uint64_t(r.color.a * 255) << 48);
        if (auto it = floors_.find(key); it != floors_.end())
            return it->second;
        std::vector<uint32_t> px(size_t(r.at.w) * r.at.h);
        for (int y = 0; y < r.at.h; ++y)
            for (int x = 0; x < r.at.w; ++x) {
                uint8_t c[4];
                if (r.texture) {
                    const uint8_t* p = r.texture->Pixels().data()
                        + (size_t(y % r.texture->Height()) * r.texture->Width() + size_t(x % r.texture->Width())) * 4;
                    std::copy(p, p + 4, c);
                } else {
                    c[0] = uint8_t(r.color.r * 255), c[1] = uint8_t(r.color.g * 255), c[2] = uint8_t(r.color.b * 255);
                    c[3] = uint8_t(r.color.a * 255);
                }
                px[size_t(y) * r.at.w + x] = uint32_t(c[3]) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
            }
        SDL_Texture* t = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, r.at.w, r.at.h);
        SDL_UpdateTexture(t, nullptr, px.data(), r.at.w * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        floors_[key] = t;
        return t;
    }

    // The active object of that name with an ancestor of the other name (GUI nodes are named by
    // their keys).
    static SceneObject* Find(const SceneObject& o, std::string_view parent, std::string_view name)
    {
        if (o.Name() == name && o.ActiveInHierarchy())
            for (const SceneObject* up = o.Parent(); up; up = up->Parent())
                if (up->Name() == parent)
                    return const_cast<SceneObject*>(&o);
        for (const auto& c : o.Children())
            if (SceneObject* f = Find(*c, parent, name))
                return f;
        return nullptr;
    }
    static SceneObject* Find(std::string_view parent, std::string_view name)
    {
        for (const auto& r : Scene::Roots())
            if (SceneObject* f = Find(*r, parent, name))
                return f;
        return nullptr;
    }
    bool Click(std::string_view parent, std::string_view name)
    {
        SceneObject* o = Find(parent, name);
        Canvas* canvas = o ? Canvas::Of(*o) : nullptr;
        if (!o || !canvas || !o->HasRect())
            return false;
        const RectF r = o->GetRect().computed;
        const float s = canvas->Scale();
        at_ = { (r.x + r.width / 2) * s, canvas->ScreenSize().y - (r.y + r.height / 2) * s };
        Input::InjectPointer(InputEvent::Kind::PointerMove, at_);
        Input::InjectPointer(InputEvent::Kind::PointerDown, at_);
        return true;
    }
    void Release()
    {
        Input::InjectPointer(InputEvent::Kind::PointerUp, at_);
    }

    Figures& figures_;
    int step_ = 0;
    double stepAt_ = 0;
    Vec2 at_;
    double lobbySince_ = 0;
    long replays_ = 0;
    std::map<uint64_t, SDL_Texture*> floors_;

public:
    static inline bool lobbyFlag = false;
};

Figures RunLobby()
{
    Figures figures;
    const fs::path folder = fs::temp_directory_path() / ("norvash-lobby-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path out = folder / "server.out";
    const pid_t server = ::fork();
    if (server == 0) {
        std::freopen(out.c_str(), "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execl(NORVASH_DEMO_SERVER, NORVASH_DEMO_SERVER, "--port", "0", "--http-port", "0", "--log",
            (folder / "server.log").c_str(), nullptr);
        ::_exit(127);
    }
    std::smatch m;
    std::string text;
    for (int i = 0; i < 100; ++i) {
        std::ifstream in(out);
        text.assign(std::istreambuf_iterator<char>(in), {});
        if (std::regex_search(text, m, std::regex(R"(Game server on 127\.0\.0\.1:(\d+)\nAsset server on (\S+))")))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (m.empty()) {
        ::kill(server, SIGTERM);
        ::waitpid(server, nullptr, 0);
        return figures;
    }
    ClientOptions options;
    options.serverHost = "127.0.0.1";
    options.serverPort = uint16_t(std::stoi(m[1]));
    options.assetsUrl = m[2].str();
    options.dataDir = (folder / "data").string();
    options.resourcesDir = NORVASH_RESOURCES;
    options.headless = true;
    options.size = std::pair { 1080, 1920 };
    options.exitAfter = 60;
    Measure measure(figures);
    FrameLoop::AddService(&measure);
    const char* argv0 = "norvash";
    const int status = ClientApp::Run(options, argv0);
    if (!figures.ok)
        std::fprintf(
            stderr, "the client ended with %d before the lobby was measured (%d frames)\n", status, figures.frames);
    FrameLoop::RemoveService(&measure);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    fs::remove_all(folder);
    return figures;
}

const Figures& Lobby()
{
    static const Figures figures = RunLobby();
    return figures;
}

void Report(benchmark::State& state, double seconds, int frames)
{
    const Figures& f = Lobby();
    if (!f.ok || frames == 0) {
        state.SkipWithError("the lobby did not show");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(seconds / frames);
    state.counters["frames"] = frames;
    state.counters["rects_per_frame"] = double(f.rects) / f.frames;
}

// Drawing one lobby frame as the client does: every frame, and only those that changed.
void BM_LobbyFrame(benchmark::State& state)
{
    Report(state, Lobby().drawSeconds, Lobby().frames);
}
BENCHMARK(BM_LobbyFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_LobbyFrameChanged(benchmark::State& state)
{
    Report(state, Lobby().drawnSeconds, Lobby().drawnFrames);
}
BENCHMARK(BM_LobbyFrameChanged)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The floor: the same rectangles as plain copies.
void BM_LobbyFramePlainCopies(benchmark::State& state)
{
    Report(state, Lobby().floorSeconds, Lobby().frames);
}
BENCHMARK(BM_LobbyFramePlainCopies)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
