#pragma once

#include "engine/core/RectF.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/render/Texture.h"
#include "tests/gui/GuiFixture.h"
#include "world/WorldCamera.h"
#include "world/WorldObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace norvash::test {

// The whole client against a scripted game server, with the world camera's messages read back
// frame by frame: tests press, hold, move and release the pointer on the world and see the
// setCamera and click messages that reach the server, with the frame each one arrived in.
class CameraFixture : public GuiFixture {
public:
    struct Message {
        uint8_t type = 0;
        // The frame of the test in which the server received it.
        int frame = 0;
        // Click messages only.
        bool isLong = false;
        uint32_t id = 0;
        float x = 0;
        float y = 0;
    };

protected:
    void SetUp() override;
    void TearDown() override;

    static WorldCamera& Cam() { return *Main::instance->worldCamera; }
    static Vec3 CameraPosition() { return Cam().Object().WorldPosition(); }
    // The pointer position (pixels from the top left, as platforms report them) over a world
    // point of the plane z = 0.
    static Vec2 ScreenAt(Vec2 world);

    // One frame with the events queue puts on the platform; the messages that arrived in it
    // are added to sent.
    void Step(const std::function<void()>& queue = {});
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            Step();
    }
    void Down(Vec2 at);
    void MoveTo(Vec2 at);
    void Up(Vec2 at);
    // Down, frames held still, up: all at one point.
    void Tap(Vec2 at, int heldFrames = 2);
    // Runs frames until the queued messages have left.
    void Drain() { Steps(6); }

    // A top-level world object with a sprite renderer drawn with the scene's default material,
    // showing the rectangle of a texture with its pivot (a fraction of the rectangle).
    WorldObject& AddObject(uint32_t id, Vec2 position, int order, std::shared_ptr<Texture> texture, RectF rect,
        Vec2 pivot = { 0.5f, 0.5f }, float pixelsPerUnit = 4);
    // w x h texels, opaque except where transparent says so (x, y from the bottom left).
    static std::shared_ptr<Texture> TextureOf(int w, int h, const std::function<bool(int, int)>& transparent = {});

    std::vector<Message> sent;
    int frameNo = 0;
};

} // namespace norvash::test
