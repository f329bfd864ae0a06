#pragma once

#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"
#include "engine/platform/sdl/text/SdlTextRasterizer.h"
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UiComponents.h"
#include "tests/support/EngineFixture.h"

#include <functional>
#include <memory>
#include <string>

namespace norvash::test {

// A canvas of 400 x 300 pixels at scale 1, the real text backend, and frames driven with
// input injected as a platform would inject it (positions here in pixels, y upward).
class UiFixture : public EngineFixture {
protected:
    static constexpr Vec2 kScreen { 400, 300 };

    void SetUp() override
    {
        EngineFixture::SetUp();
        RegisterUiComponents();
        if (!TextRasterizer::Current())
            SdlTextRasterizer::Install();
        Input::Reset();
        Input::SetScreenSize(kScreen);
        Screen::SetSize(kScreen);
        EventSystem::Reset();
        root = &Scene::CreateObject("Canvas");
        canvas = &root->AddComponent<Canvas>();
        canvas->SetScreenSize(kScreen);
    }
    void TearDown() override
    {
        EventSystem::Reset();
        Input::Reset();
        EngineFixture::TearDown();
    }

    // One frame whose input is what inject applies.
    void Frame(const std::function<void()>& inject = {})
    {
        Input::BeginFrame();
        if (inject)
            inject();
        FrameLoop::RunFrame();
    }
    static void Pointer(InputEvent::Kind kind, Vec2 up) { Input::InjectPointer(kind, { up.x, kScreen.y - up.y }); }
    void Click(Vec2 at)
    {
        Frame([&] {
            Pointer(InputEvent::Kind::PointerMove, at);
            Pointer(InputEvent::Kind::PointerDown, at);
        });
        Frame([&] { Pointer(InputEvent::Kind::PointerUp, at); });
    }
    void Key(KeyCode key)
    {
        Frame([&] { Input::InjectKey(key, true); });
        Frame([&] { Input::InjectKey(key, false); });
    }
    void Type(const std::string& text)
    {
        Frame([&] { Input::InjectText(text); });
    }

    // A child with point anchors at the bottom left: a rectangle of the canvas in pixels.
    SceneObject& Box(SceneObject& parent, const std::string& name, RectF r)
    {
        SceneObject& o = parent.AddChild(name);
        Rect& rect = o.GetRect();
        rect.anchorMin = rect.anchorMax = rect.pivot = { 0, 0 };
        rect.anchoredPosition = { r.x, r.y };
        rect.sizeDelta = { r.width, r.height };
        return o;
    }

    SceneObject* root = nullptr;
    Canvas* canvas = nullptr;
};

// A UiFixture whose frames are drawn by a headless SDL platform of the canvas's size, for tests
// that read the pixels.
class DrawnUiFixture : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        OpenPlatform(HeadlessOptions());
    }
    void TearDown() override
    {
        FrameLoop::SetPlatform(nullptr);
        platform.reset();
        UiFixture::TearDown();
    }

    static PlatformOptions HeadlessOptions()
    {
        PlatformOptions options;
        options.headless = true;
        options.screenSize = kScreen;
        options.fixedStep = kStep;
        return options;
    }
    // Replaces the platform with one made with options.
    void OpenPlatform(const PlatformOptions& options)
    {
        FrameLoop::SetPlatform(nullptr);
        platform.reset();
        std::string error;
        platform = SdlPlatform::Create(options, error);
        ASSERT_TRUE(platform) << error;
    }

    std::unique_ptr<SdlPlatform> platform;
};

} // namespace norvash::test
