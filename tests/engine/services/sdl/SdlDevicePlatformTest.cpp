#include "engine/platform/sdl/device/SdlDevicePlatform.h"
#include "engine/render/Screen.h"
#include "engine/services/DeviceInfo.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualDisplay.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <iostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// SDL's X11 video opens the system's D-Bus library, which keeps a buffer for the life of the
// process; that is not this code's to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace norvash {
namespace {

using test::VirtualDisplay;

TEST(SdlDevicePlatformTest, PreferredLanguagesFollowTheLocale)
{
    test::ScopedEnv lcAll("LC_ALL", nullptr);
    test::ScopedEnv lcMessages("LC_MESSAGES", nullptr);
    test::ScopedEnv language("LANGUAGE", nullptr);
    test::ScopedEnv lang("LANG", "uk_UA.UTF-8");
    SdlDevicePlatform platform;
    auto languages = platform.PreferredLanguages();
    ASSERT_FALSE(languages.empty());
    EXPECT_EQ(languages[0], "uk");
}

// SDL reads LANG before LANGUAGE and never LC_ALL or LC_MESSAGES; the system language on the
// desktop keeps the usual order of the environment all the same.
TEST(SdlDevicePlatformTest, SystemLanguageKeepsTheEnvironmentsOrder)
{
    SdlDevicePlatform platform;
    DeviceInfo::SetPlatform(&platform);
    const std::array<const char*, 5> cases[] = {
        // LANGUAGE, LC_ALL, LC_MESSAGES, LANG, expected
        { nullptr, "ru_RU.UTF-8", nullptr, "uk_UA.UTF-8", "ru" },
        { nullptr, nullptr, "ru_RU.UTF-8", "uk_UA.UTF-8", "ru" },
        { "uk:ru", "en_US.UTF-8", nullptr, "en_US.UTF-8", "uk" },
    };
    for (const auto& c : cases) {
        test::ScopedEnv language("LANGUAGE", c[0]);
        test::ScopedEnv lcAll("LC_ALL", c[1]);
        test::ScopedEnv lcMessages("LC_MESSAGES", c[2]);
        test::ScopedEnv lang("LANG", c[3]);
        EXPECT_EQ(DeviceInfo::SystemLanguage(), c[4]) << c[4];
    }
    DeviceInfo::SetPlatform(nullptr);
}

// The window keeps its area and turns to the orientation's shape; every orientation lets the
// user resize it (portrait and landscape keep their shape as they are resized).
TEST(SdlDevicePlatformTest, OrientationShapesTheWindow)
{
    VirtualDisplay display;
    bool x11 = !display.Name().empty();
    test::ScopedEnv displayEnv("DISPLAY", x11 ? display.Name().c_str() : nullptr);
    test::ScopedEnv driver("SDL_VIDEODRIVER", x11 ? "x11" : "offscreen");
    if (!x11)
        std::cout << "No X server: the resizable flag is not checked\n";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("t", 0, 0, 400, 300, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SdlDevicePlatform platform;
    Screen::SetSize({ 400, 300 });

    struct Step {
        ScreenOrientation orientation;
        int width, height;
        bool resizable;
    };
    const Step steps[] = {
        { ScreenOrientation::Portrait, 300, 400, true },
        { ScreenOrientation::Portrait, 300, 400, true },
        { ScreenOrientation::LandscapeLeft, 400, 300, true },
        { ScreenOrientation::AutoRotation, 400, 300, true },
        { ScreenOrientation::Portrait, 300, 400, true },
    };
    for (const Step& step : steps) {
        platform.ApplyOrientation(step.orientation);
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_EQ(w, step.width);
        EXPECT_EQ(h, step.height);
        if (x11) {
            EXPECT_EQ((SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE) != 0, step.resizable);
        }
        EXPECT_EQ(Screen::Width(), step.width) << "the screen size follows the window";
        EXPECT_EQ(Screen::Height(), step.height);
    }
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_ORIENTATIONS), "Portrait");
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// SDL hands the link to the desktop's opener (xdg-open) as one argument, with no shell between.
TEST(SdlDevicePlatformTest, OpenUrlRunsTheDesktopOpenerWithTheLink)
{
    test::TempFolder folder;
    std::filesystem::path received = folder / "received";
    std::filesystem::path opener = folder / "xdg-open";
    test::TempFolder::Write(opener,
        "#!/bin/sh\nprintf '%s' \"$1\" > '" + received.string() + ".part'\nmv '" + received.string() + ".part' '"
            + received.string() + "'\n");
    ::chmod(opener.c_str(), 0755);
    std::string path = folder.Path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    test::ScopedEnv pathEnv("PATH", path.c_str());

    const std::string url = "https://example.org/a b?q=$(touch " + (folder / "pwned").string() + ");x";
    SdlDevicePlatform platform;
    ASSERT_TRUE(platform.OpenUrl(url));
    for (int i = 0; i < 500 && !std::filesystem::exists(received); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(test::TempFolder::Read(received), url);
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
}

} // namespace
} // namespace norvash
