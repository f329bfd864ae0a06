#pragma once

#include "engine/core/Color.h"
#include "engine/loop/FramePlatform.h"
#include "engine/platform/PlatformOptions.h"
#include "engine/platform/sdl/video/SdlRenderDevice.h"
#include "engine/render/Renderer.h"

#include <memory>
#include <string>
#include <vector>

namespace norvash {

// The desktop platform: an SDL window with an SDL_Renderer (accelerated where there is a GPU,
// software otherwise), or headless, SDL's software renderer into an off-screen surface that
// needs no display. Each frame it turns SDL's events and the input script into Input, and
// draws the frame (Renderer's order) on its device; it also writes the screenshots asked for.
// A window opens at the largest size of its shape that fits the display's usable area, may be
// resized (a fixed orientation keeps its shape, SdlDevicePlatform::KeepShape) and goes full
// screen with F11 or Alt+Return. Without a display it is refused rather than run unseen.
class SdlPlatform : public FramePlatform {
public:
    // Makes the platform and makes it the frame loop's (with the fixed step, if one is given);
    // null with error set when the window, the renderer or the input script cannot be had.
    static std::unique_ptr<SdlPlatform> Create(const PlatformOptions& options, std::string& error);
    ~SdlPlatform() override;

    bool PollEvents() override;
    void Draw() override;
    double Now() override;
    void Sleep(double seconds) override;

    SdlRenderDevice& Device() { return *device_; }
    bool Headless() const { return options_.headless; }
    Vec2 ScreenSize() const { return device_->ScreenSize(); }
    // The colour under the world; black unless set.
    void SetClearColor(Color color)
    {
        clearColor_ = color;
        Renderer::Invalidate();
    }

    // The window's title (headless: the title it would have).
    void SetTitle(const std::string& title);
    std::string Title() const;
    // Full screen on the window's display, or back to the window it was (F11, Alt+Return).
    void ToggleFullscreen();
    bool Fullscreen() const;
    // The window's size in screen units (headless: the drawing surface's).
    Vec2 WindowSize() const;

    // The last drawn frame, RGBA8 rows from the top down.
    std::vector<uint8_t> ReadPixels();
    // Writes the current frame to a PNG file (a window draws it anew without showing it, since
    // a presented frame cannot be read back); false with error set when it cannot be written.
    bool SaveScreenshot(const std::string& path, std::string& error);

    struct Native;

private:
    SdlPlatform() = default;
    void ApplySdlEvent(const void* event);
    void DrawFrame();

    PlatformOptions options_;
    std::unique_ptr<Native> native_;
    std::unique_ptr<SdlRenderDevice> device_;
    Color clearColor_ = Color::Black();
    size_t shotsTaken_ = 0;
    bool drawn_ = false;
};

} // namespace norvash
