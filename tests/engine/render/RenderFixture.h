#pragma once

#include "engine/core/Color.h"
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Scene.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace norvash::test {

// A headless platform of 160 x 320 pixels and a main camera at (0, 0, -10) whose field of view
// makes one world unit 16 pixels in the plane z = 0, so a 16-texel sprite at 16 pixels per
// unit is drawn unscaled and centred at pixel (80, 160) from the top left.
class RenderFixture : public EngineFixture {
public:
    using Rgba = std::array<int, 4>;

protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 320;

    void SetUp() override
    {
        EngineFixture::SetUp();
        PlatformOptions options;
        options.headless = true;
        options.screenSize = Vec2 { kWidth, kHeight };
        std::string error;
        platform = SdlPlatform::Create(options, error);
        ASSERT_TRUE(platform) << error;
        SceneObject& eye = Scene::CreateObject("camera");
        eye.transform.localPosition = { 0, 0, -10 };
        camera = &eye.AddComponent<Camera>();
        camera->fieldOfView = FieldOfViewFor(kHeight, 1, 10);
    }
    void TearDown() override
    {
        Scene::Clear();
        platform.reset();
        EngineFixture::TearDown();
    }

    // The pixel at (x, y) from the top left of the last frame drawn.
    Rgba PixelAt(int x, int y)
    {
        if (pixels.empty())
            pixels = platform->ReadPixels();
        const uint8_t* p = pixels.data() + (size_t(y) * kWidth + x) * 4;
        return { p[0], p[1], p[2], p[3] };
    }
    void Frame()
    {
        RunFrames(1);
        pixels.clear();
    }

    SpriteRenderer& AddSprite(const Sprite& sprite, Vec3 position, int order = 0)
    {
        SceneObject& o = Scene::CreateObject("sprite");
        o.transform.localPosition = position;
        auto& r = o.AddComponent<SpriteRenderer>();
        r.sprite = sprite;
        r.sortingOrder = order;
        return r;
    }

    // A 16 x 16 texture in four quadrants: top left red, top right green, bottom left blue,
    // bottom right white.
    static std::shared_ptr<Texture> Quadrants(int size = 16)
    {
        std::vector<uint8_t> px(size_t(size) * size * 4);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                bool right = x >= size / 2, bottom = y >= size / 2;
                Rgba c = !bottom ? (right ? Rgba { 0, 255, 0, 255 } : Rgba { 255, 0, 0, 255 })
                                 : (right ? Rgba { 255, 255, 255, 255 } : Rgba { 0, 0, 255, 255 });
                for (int i = 0; i < 4; ++i)
                    px[(size_t(y) * size + x) * 4 + i] = uint8_t(c[i]);
            }
        return Texture::FromPixels(size, size, std::move(px));
    }
    static std::shared_ptr<Texture> Solid(int w, int h, Rgba c)
    {
        std::vector<uint8_t> px(size_t(w) * h * 4);
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint8_t(c[i % 4]);
        return Texture::FromPixels(w, h, std::move(px));
    }

    std::unique_ptr<SdlPlatform> platform;
    Camera* camera = nullptr;
    std::vector<uint8_t> pixels;
};

} // namespace norvash::test
