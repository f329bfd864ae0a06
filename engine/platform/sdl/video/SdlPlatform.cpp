#include "engine/platform/sdl/video/SdlPlatform.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "engine/platform/ImageDecoder.h"
#include "engine/platform/InputScript.h"
#include "engine/platform/WindowShape.h"
#include "engine/platform/sdl/device/SdlDevicePlatform.h"
#include "engine/platform/sdl/video/SdlKeyMap.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/mman.h>

namespace norvash {

namespace {

std::string NoDisplay(const std::string& why)
{
    return "no display could be opened (" + why + "); run with --headless to go on without a window";
}

// Whether the user named the video driver (SDL_VIDEODRIVER), rather than SDL falling back to it.
bool AskedForDriver(const std::string& driver)
{
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked && std::string(asked).find(driver) != std::string::npos;
}

// The display under the mouse pointer's screen, where the user is looking; the first one when
// that cannot be told.
int DisplayUnderCentre()
{
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    const SDL_Point point { x, y };
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&point, &bounds))
            return i;
    }
    return 0;
}

// Read by the platform's picture decoder (libpng for a PNG), so that a window opens without
// SDL2_image.
void SetIcon(SDL_Window* window, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("Window icon not loaded " + path + " (it cannot be read)");
        return;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<DecodedImage> image = ImageDecoder::Decode(bytes);
    if (!image) {
        Log::Error("Window icon not loaded " + path + " (not a PNG or JPEG picture)");
        return;
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        image->rgba.data(), image->width, image->height, 32, image->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) {
        Log::Error("Window icon not loaded " + path + " " + SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

bool AltHeld()
{
    return (SDL_GetModState() & KMOD_ALT) != 0;
}

} // namespace

namespace {

// The pixels of the headless client's off-screen frame: anonymous memory the kernel hands out
// already zeroed (SDL's own surfaces clear their pixels first, 8 MB at 1080 x 1920, before
// the first frame), in 2 MB pages where the kernel grants them, so that the first frame
// touches four pages rather than two thousand.
class FrameMemory {
public:
    explicit FrameMemory(size_t bytes)
    {
        constexpr size_t kHugePage = size_t(2) << 20;
        size_ = (bytes + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
        void* block = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) {
            size_ = 0;
            return;
        }
        block_ = block;
        const uintptr_t at = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
        pixels_ = reinterpret_cast<void*>(at);
        // Only advice: without it the frame is in small pages, as any other memory.
        ::madvise(pixels_, (bytes + kHugePage - 1) / kHugePage * kHugePage, MADV_HUGEPAGE);
    }
    FrameMemory(const FrameMemory&) = delete;
    FrameMemory& operator=(const FrameMemory&) = delete;
    ~FrameMemory()
    {
        if (block_)
            ::munmap(block_, size_);
    }
    void* Pixels() const { return pixels_; }

private:
    void* block_ = nullptr;
    void* pixels_ = nullptr;
    size_t size_ = 0;
};

} // namespace

struct SdlPlatform::Native {
    SDL_Window* window = nullptr;
    // The window's size in screen units as last seen, to tell which side a resize moved.
    Vec2 windowSize;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* target = nullptr;
    // The headless target's pixels; freed after the surface that views them.
    std::unique_ptr<FrameMemory> targetPixels;
    bool videoInitialised = false;
    std::optional<InputScript> script;
    std::vector<SDL_Joystick*> joysticks;
    // The touch that acts as the primary pointer, while one is down.
    std::optional<SDL_FingerID> primaryFinger;

    ~Native()
    {
        for (SDL_Joystick* j : joysticks)
            SDL_JoystickClose(j);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (target)
            SDL_FreeSurface(target);
        targetPixels.reset();
        if (window)
            SDL_DestroyWindow(window);
        if (videoInitialised)
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
    }
};

std::unique_ptr<SdlPlatform> SdlPlatform::Create(const PlatformOptions& options, std::string& error)
{
    std::unique_ptr<SdlPlatform> p(new SdlPlatform());
    p->options_ = options;
    std::stable_sort(p->options_.screenshots.begin(), p->options_.screenshots.end(),
        [](const PlatformOptions::Shot& a, const PlatformOptions::Shot& b) { return a.at < b.at; });
    p->native_ = std::make_unique<Native>();
    Native& n = *p->native_;

    Vec2 size
        = options.screenSize.value_or(options.headless ? PlatformOptions::kHeadlessSize : PlatformOptions::kWindowSize);
    int w = int(size.x), h = int(size.y);
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        error = "screen size " + std::to_string(w) + " x " + std::to_string(h) + " is out of range";
        return nullptr;
    }

    if (!options.inputScript.empty()) {
        n.script = InputScript::Load(options.inputScript, error);
        if (!n.script)
            return nullptr;
    }

    bool software = true;
    if (options.headless) {
        n.targetPixels = std::make_unique<FrameMemory>(size_t(w) * size_t(h) * 4);
        if (n.targetPixels->Pixels())
            n.target = SDL_CreateRGBSurfaceWithFormatFrom(
                n.targetPixels->Pixels(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
        else
            n.target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (n.target)
            n.renderer = SDL_CreateSoftwareRenderer(n.target);
        if (!n.renderer) {
            error = std::string("cannot make the off-screen renderer: ") + SDL_GetError();
            return nullptr;
        }
    } else {
        // SDL would try every driver in turn, and the ones that find nothing say so on standard
        // error; the desktop's own variables tell where the display is.
        if (!std::getenv("SDL_VIDEODRIVER")) {
            const bool x11 = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
            const bool wayland = std::getenv("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY");
            if (!x11 && !wayland) {
                error = NoDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
                return nullptr;
            }
            SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland ? (x11 ? "wayland,x11" : "wayland") : "x11");
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0) {
            error = NoDisplay(SDL_GetError());
            return nullptr;
        }
        n.videoInitialised = true;
        // Without a display SDL falls back to drivers that show nothing; a window nobody can see
        // is no window. They are still there for whoever asks for them by name.
        if (std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
            (driver == "offscreen" || driver == "dummy" || driver == "evdev") && !AskedForDriver(driver)) {
            error = NoDisplay("only SDL's " + driver + " video driver is available");
            return nullptr;
        }
        // Opened at the largest size of its shape that fits the display it opens on.
        const int display = DisplayUnderCentre();
        if (!options.screenSize) {
            Vec2 fitted = WindowShape::Fit(size, SdlDevicePlatform::UsableArea(nullptr, display));
            w = int(fitted.x);
            h = int(fitted.y);
        }
        n.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
            SDL_WINDOWPOS_CENTERED_DISPLAY(display), w, h, SDL_WINDOW_RESIZABLE);
        if (!n.window) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return nullptr;
        }
        SdlDevicePlatform::SetWindowShape(n.window, size);
        n.windowSize = { float(w), float(h) };
        if (!options.iconPath.empty())
            SetIcon(n.window, options.iconPath);
        if (!options.softwareRenderer)
            n.renderer = SDL_CreateRenderer(n.window, -1, SDL_RENDERER_ACCELERATED);
        if (!n.renderer)
            n.renderer = SDL_CreateRenderer(n.window, -1, SDL_RENDERER_SOFTWARE);
        if (!n.renderer) {
            error = std::string("cannot make a renderer: ") + SDL_GetError();
            return nullptr;
        }
        SDL_RendererInfo info;
        software = SDL_GetRendererInfo(n.renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        Input::SetTextInputHook([](bool on) { on ? SDL_StartTextInput() : SDL_StopTextInput(); });
    }
    p->device_ = std::make_unique<SdlRenderDevice>(n.renderer, software);
    Vec2 screen = p->device_->ScreenSize();
    Screen::SetSize(screen);
    Input::SetScreenSize(screen);

    if (options.fixedStep)
        FrameLoop::SetFixedStep(options.fixedStep);
    FrameLoop::SetPlatform(p.get());
    return p;
}

SdlPlatform::~SdlPlatform()
{
    if (FrameLoop::Platform() == this)
        FrameLoop::SetPlatform(nullptr);
    if (!options_.headless)
        Input::SetTextInputHook(nullptr);
    device_.reset();
}

bool SdlPlatform::PollEvents()
{
    Input::BeginFrame();
    if (native_->script)
        native_->script->Feed(Time::RealTime());
    if (!native_->videoInitialised)
        return true;
    bool keepRunning = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT)
            keepRunning = false;
        else
            ApplySdlEvent(&e);
    }
    return keepRunning;
}

void SdlPlatform::ApplySdlEvent(const void* raw)
{
    const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
    Native& n = *native_;
    InputEvent event;
    auto pointer = [&](InputEvent::Kind kind, float x, float y) {
        event.kind = kind;
        event.position = { x, y };
        Input::Apply(event);
    };
    switch (e.type) {
    case SDL_WINDOWEVENT:
        // A window shown again, or uncovered, shows what it last presented only on some
        // systems: the next frame is drawn.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN
            || e.window.event == SDL_WINDOWEVENT_RESTORED)
            Renderer::Invalidate();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            Input::ReleaseAll();
            n.primaryFinger.reset();
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            // A fixed orientation keeps its shape while the user resizes the window.
            if (n.window) {
                SdlDevicePlatform::KeepShape(n.window, n.windowSize);
                int w = 0, h = 0;
                SDL_GetWindowSize(n.window, &w, &h);
                n.windowSize = { float(w), float(h) };
            }
            Vec2 screen = device_->ScreenSize();
            Screen::SetSize(screen);
            Input::SetScreenSize(screen);
        }
        break;
    case SDL_KEYDOWN:
        // F11 and Alt+Return turn full screen on and off; they are the window's, not the game's.
        if (n.window && !e.key.repeat
            && (e.key.keysym.sym == SDLK_F11
                || ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) && AltHeld()))) {
            ToggleFullscreen();
            break;
        }
        [[fallthrough]];
    case SDL_KEYUP:
        event.kind = e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        event.key = SdlKeyMap::FromSdl(e.key.keysym.sym);
        if (event.key != KeyCode::None)
            Input::Apply(event);
        break;
    case SDL_TEXTINPUT:
        event.kind = InputEvent::Kind::Text;
        event.text = e.text.text;
        Input::Apply(event);
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
            pointer(InputEvent::Kind::PointerMove, float(e.motion.x), float(e.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Touches arrive as touches below; SDL's mouse copies of them are ignored.
        if (e.button.which == SDL_TOUCH_MOUSEID)
            break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (e.button.button == SDL_BUTTON_LEFT) {
            pointer(down ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp, float(e.button.x),
                float(e.button.y));
        } else if (KeyCode key = SdlKeyMap::FromSdlMouseButton(e.button.button); key != KeyCode::None) {
            event.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
            event.key = key;
            Input::Apply(event);
        }
        break;
    }
    case SDL_MOUSEWHEEL:
        event.kind = InputEvent::Kind::Wheel;
        event.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY;
        Input::Apply(event);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        Vec2 screen = device_->ScreenSize();
        float x = e.tfinger.x * screen.x, y = e.tfinger.y * screen.y;
        if (e.type == SDL_FINGERDOWN && !n.primaryFinger) {
            n.primaryFinger = e.tfinger.fingerId;
            pointer(InputEvent::Kind::PointerDown, x, y);
        } else if (n.primaryFinger == e.tfinger.fingerId) {
            if (e.type == SDL_FINGERUP) {
                n.primaryFinger.reset();
                pointer(InputEvent::Kind::PointerUp, x, y);
            } else if (e.type == SDL_FINGERMOTION) {
                pointer(InputEvent::Kind::PointerMove, x, y);
            }
        }
        break;
    }
    case SDL_JOYDEVICEADDED:
        if (SDL_Joystick* j = SDL_JoystickOpen(e.jdevice.which))
            n.joysticks.push_back(j);
        break;
    case SDL_JOYDEVICEREMOVED:
        // Closed and forgotten, so that the pads left keep their numbers in the order they
        // came and one plugged in again is not counted twice.
        std::erase_if(n.joysticks, [&](SDL_Joystick* j) {
            if (SDL_JoystickInstanceID(j) != e.jdevice.which)
                return false;
            SDL_JoystickClose(j);
            return true;
        });
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        if (e.jbutton.button >= 20)
            break;
        event.kind = e.type == SDL_JOYBUTTONDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        // Every joystick's button counts as the button of "any joystick", and the first eight
        // joysticks also as their own.
        event.key = JoystickButton(0, e.jbutton.button);
        Input::Apply(event);
        int index = 0;
        for (SDL_Joystick* j : n.joysticks) {
            if (SDL_JoystickInstanceID(j) == e.jbutton.which)
                break;
            ++index;
        }
        if (index < 8 && index < int(n.joysticks.size())) {
            event.key = JoystickButton(index + 1, e.jbutton.button);
            Input::Apply(event);
        }
        break;
    }
    default:
        break;
    }
}

void SdlPlatform::ToggleFullscreen()
{
    SDL_Window* window = native_->window;
    if (!window)
        return;
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        Log::Error(std::string("Full screen not changed ") + SDL_GetError());
}

bool SdlPlatform::Fullscreen() const
{
    return native_->window && (SDL_GetWindowFlags(native_->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlPlatform::SetTitle(const std::string& title)
{
    options_.title = title;
    if (native_->window)
        SDL_SetWindowTitle(native_->window, title.c_str());
}

std::string SdlPlatform::Title() const
{
    return options_.title;
}

Vec2 SdlPlatform::WindowSize() const
{
    if (!native_->window)
        return device_->ScreenSize();
    int w = 0, h = 0;
    SDL_GetWindowSize(native_->window, &w, &h);
    return { float(w), float(h) };
}

void SdlPlatform::DrawFrame()
{
    device_->Clear(clearColor_);
    Renderer::Draw(*device_);
}

void SdlPlatform::Draw()
{
    // A frame whose draws are those on screen is neither drawn nor presented: a still screen
    // costs only the collecting of its draws. A window's back buffer is not kept after a
    // present, so a screenshot due then draws the frame again (without presenting it).
    const bool shotDue
        = shotsTaken_ < options_.screenshots.size() && options_.screenshots[shotsTaken_].at <= Time::RealTime();
    const bool changed = Renderer::RecordFrame(device_->ScreenSize()) || !drawn_;
    if (changed || (shotDue && !options_.headless)) {
        device_->Clear(clearColor_);
        Renderer::ReplayFrame(*device_);
    }
    drawn_ = true;
    while (shotsTaken_ < options_.screenshots.size() && options_.screenshots[shotsTaken_].at <= Time::RealTime()) {
        const std::string& path = options_.screenshots[shotsTaken_++].path;
        std::string error;
        if (!device_->SavePng(path, error))
            std::fprintf(stderr, "error: cannot write the screenshot %s: %s\n", path.c_str(), error.c_str());
        else if (Log::IsEnabled())
            Log::Info("Screenshot " + path);
    }
    if (options_.quitAfterScreenshots && !options_.screenshots.empty() && shotsTaken_ == options_.screenshots.size())
        FrameLoop::Quit();
    if (!changed)
        return;
    if (!options_.headless)
        SDL_RenderPresent(native_->renderer);
    device_->EndFrame();
}

double SdlPlatform::Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SdlPlatform::Sleep(double seconds)
{
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::vector<uint8_t> SdlPlatform::ReadPixels()
{
    if (!options_.headless || !drawn_)
        DrawFrame();
    return device_->ReadPixels();
}

bool SdlPlatform::SaveScreenshot(const std::string& path, std::string& error)
{
    if (!options_.headless || !drawn_)
        DrawFrame();
    return device_->SavePng(path, error);
}

} // namespace norvash
