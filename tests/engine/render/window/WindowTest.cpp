// The desktop window as a user meets it: the size it opens at on a small screen, resizing that
// keeps the orientation's shape, full screen with F11 and Alt+Return, the title; and no window
// at all without a display. The window tests run on an X server of their own (Xvfb).
#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"
#include "engine/platform/WindowShape.h"
#include "engine/platform/sdl/device/SdlDevicePlatform.h"
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/render/Screen.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/VirtualDisplay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

// SDL's X11 video loads the X libraries at run time and unloads them when it quits; what they
// keep for the life of the process (their locale and atom tables) is then reported by
// LeakSanitizer from an unknown module, which no suppression can name. The window tests are a
// program of their own so that only they go without the leak check.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}

namespace norvash {
namespace {

TEST(WindowShapeTest, FitAndKeep)
{
    const Vec2 portrait { 540, 960 };
    struct FitCase {
        Vec2 area, expected;
    };
    for (const FitCase& c : {
             FitCase { { 1366, 736 }, { 414, 736 } }, // a small laptop's screen, less the title bar
             FitCase { { 1920, 1050 }, { 590, 1050 } },
             FitCase { { 300, 2000 }, { 300, 533 } }, // narrow: the width decides
             FitCase { { 540, 960 }, { 540, 960 } },
         }) {
        EXPECT_EQ(WindowShape::Fit(portrait, c.area), c.expected) << c.area.x << "x" << c.area.y;
        EXPECT_TRUE(WindowShape::Has(portrait, c.expected));
    }
    struct KeepCase {
        Vec2 before, asked, expected;
    };
    const Vec2 area { 1366, 736 };
    for (const KeepCase& c : {
             KeepCase { { 414, 736 }, { 300, 730 }, { 300, 533 } }, // the width moved most
             KeepCase { { 414, 736 }, { 410, 500 }, { 281, 500 } }, // the height moved most
             KeepCase { { 300, 533 }, { 900, 533 }, { 414, 736 } }, // too big: the largest that fits
             KeepCase { { 300, 533 }, { 300, 533 }, { 300, 533 } },
         }) {
        EXPECT_EQ(WindowShape::Keep(portrait, c.before, c.asked, area), c.expected) << c.asked.x << "x" << c.asked.y;
    }
    EXPECT_FALSE(WindowShape::Has(portrait, { 600, 600 }));
    EXPECT_TRUE(WindowShape::Has({ 960, 540 }, { 1366, 768 })) << "within a pixel";
}

class WindowTest : public test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        Input::Reset();
    }
    void TearDown() override
    {
        platform.reset();
        Input::Reset();
        EngineFixture::TearDown();
    }
    static SDL_Window* Window()
    {
        for (Uint32 id = 1; id <= 64; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id))
                return w;
        return nullptr;
    }
    // Runs the platform's event step until done holds (the X server answers asynchronously).
    bool PumpUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 200; ++i) {
            platform->PollEvents();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static void PushKey(SDL_Keycode key, Uint16 mod)
    {
        SDL_SetModState(static_cast<SDL_Keymod>(mod));
        SDL_Event e {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
    }
    // The X server outlives the window (the platform goes first, in TearDown).
    std::unique_ptr<test::VirtualDisplay> display;
    std::unique_ptr<SdlPlatform> platform;
};

TEST_F(WindowTest, OpensAsLargeAsTheScreenAllowsKeepsItsShapeAndGoesFullScreen)
{
    display = std::make_unique<test::VirtualDisplay>("1366x768x24");
    if (display->Name().empty())
        GTEST_SKIP() << "no X server (Xvfb) to open a window on";
    test::ScopedEnv displayEnv("DISPLAY", display->Name().c_str());
    test::ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    test::ScopedEnv driver("SDL_VIDEODRIVER", nullptr);

    PlatformOptions options;
    options.iconPath = NORVASH_ICON;
    std::string error;
    platform = SdlPlatform::Create(options, error);
    ASSERT_TRUE(platform) << error;
    SDL_Window* window = Window();
    ASSERT_NE(window, nullptr);

    // On a 1366 x 768 screen the old 540 x 960 window lost its top and bottom; now the whole
    // window fits, in the portrait shape, as tall as the screen less a title bar.
    Vec2 size = platform->WindowSize();
    EXPECT_LE(size.y, 768);
    EXPECT_GE(size.y, 700);
    EXPECT_TRUE(WindowShape::Has(PlatformOptions::kWindowSize, size)) << size.x << "x" << size.y;
    EXPECT_EQ(Screen::Size(), platform->Device().ScreenSize());
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE);
    EXPECT_FALSE(LoggedPrefix("error: ")) << "the icon loads";

    // The portrait orientation: a resize by the user is brought back to the shape, led by the
    // side the user moved, and the screen (and so the canvas) takes the new size.
    SdlDevicePlatform device;
    device.ApplyOrientation(ScreenOrientation::Portrait);
    SDL_SetWindowSize(window, 300, static_cast<int>(size.y) - 4);
    ASSERT_TRUE(PumpUntil([&] {
        return platform->WindowSize() == Vec2 { 300, 533 };
    })) << platform->WindowSize().x
        << "x" << platform->WindowSize().y;
    ASSERT_TRUE(PumpUntil([&] { return Screen::Size() == Vec2 { 300, 533 }; }));
    EXPECT_EQ(Input::ScreenSize(), (Vec2 { 300, 533 }));

    // Landscape turns it and keeps that shape in turn.
    device.ApplyOrientation(ScreenOrientation::LandscapeLeft);
    ASSERT_TRUE(PumpUntil([&] { return platform->WindowSize() == Vec2 { 533, 300 }; }));
    SDL_SetWindowSize(window, 533, 400);
    ASSERT_TRUE(PumpUntil([&] {
        return platform->WindowSize() == Vec2 { 711, 400 };
    })) << platform->WindowSize().x
        << "x" << platform->WindowSize().y;

    // Automatic takes any shape.
    device.ApplyOrientation(ScreenOrientation::AutoRotation);
    SDL_SetWindowSize(window, 500, 500);
    ASSERT_TRUE(PumpUntil([&] { return platform->WindowSize() == Vec2 { 500, 500 }; }));

    // F11 and Alt+Return toggle full screen; the keys are the window's, not the game's.
    PushKey(SDLK_F11, KMOD_NONE);
    ASSERT_TRUE(PumpUntil([&] { return platform->Fullscreen(); }));
    ASSERT_TRUE(PumpUntil([&] {
        return Screen::Size() == Vec2 { 1366, 768 };
    })) << Screen::Size().x
        << "x" << Screen::Size().y;
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::F11));
    PushKey(SDLK_RETURN, KMOD_LALT);
    ASSERT_TRUE(PumpUntil([&] { return !platform->Fullscreen(); }));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Return));
    SDL_SetModState(KMOD_NONE);
    PushKey(SDLK_RETURN, KMOD_NONE);
    ASSERT_TRUE(PumpUntil([&] { return Input::GetKeyUp(KeyCode::Return); })) << "Return alone is the game's";
    EXPECT_FALSE(platform->Fullscreen());

    platform->SetTitle("Norvash — 127.0.0.1:20202");
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Norvash — 127.0.0.1:20202");
}

// Without a display the window is refused with one clear line, rather than SDL opening an
// invisible one; a driver the user names is still used.
TEST_F(WindowTest, NoDisplayIsRefused)
{
    struct Case {
        const char* display;
        const char* says;
    };
    for (const Case& c :
        { Case { nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set" }, Case { "nowhere.invalid:0", "x11" } }) {
        SCOPED_TRACE(c.says);
        test::ScopedEnv displayEnv("DISPLAY", c.display);
        test::ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        test::ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
        std::string error;
        EXPECT_FALSE(SdlPlatform::Create({}, error));
        EXPECT_NE(error.find("no display could be opened"), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find("--headless"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    test::ScopedEnv displayEnv("DISPLAY", nullptr);
    test::ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    std::string error;
    platform = SdlPlatform::Create({}, error);
    EXPECT_TRUE(platform) << "asked for by name: " << error;
}

} // namespace
} // namespace norvash
