/*
 * Checks the camera's pick on objects built the way the game builds them, from setObject messages
 * and downloaded sheets. Taps are queued as pointer events, and the ids are read back from the
 * click messages that reach the server.
 */
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "net/ByteReader.h"
#include "tests/world/WorldFixture.h"
#include "world/WorldCamera.h"

#include <gtest/gtest.h>

namespace norvash {
namespace {

// The pick over objects that the server placed with setObject messages and whose sheets came
// from the asset server.
class WorldCameraObjectsTest : public test::WorldFixture {
protected:
    void TapAt(Vec2 world)
    {
        const Vec3 s = Camera::Main()->WorldToScreen({ world.x, world.y, 0 });
        const Vec2 at { s.x, Screen::Size().y - s.y };
        Frame([&] {
            input.QueuePointer(InputEvent::Kind::PointerMove, at);
            input.QueuePointer(InputEvent::Kind::PointerDown, at);
        });
        // The release gets a frame of its own, so the press is handled as a held button first.
        Frame([&] { input.QueuePointer(InputEvent::Kind::PointerUp, at); });
    }

    std::vector<uint32_t> ClickedIds()
    {
        std::vector<uint32_t> ids;
        for (const auto& f : FramesAfter(6)) {
            if (f.type != PacketType::click)
                continue;
            test::ReadFrame r(f);
            // Skips the long-press flag that stands before the id.
            r.packet.GetReader().ReadByte();
            ids.push_back(r.packet.GetReader().ReadUInt32());
        }
        return ids;
    }
};

TEST_F(WorldCameraObjectsTest, APressPicksTheUpperOfTwoPlacedObjects)
{
    // Each hero sprite stands one unit wide and two high on its position.
    SetObject(1, { { "view", "hero.spr" }, { "x", 0.0f }, { "y", 0.0f }, { "i", 3 } });
    SetObject(2, { { "view", "hero.spr" }, { "x", 0.5f }, { "y", 0.0f }, { "i", 5 } });
    ASSERT_TRUE(WaitForSheet(1, "hero.spr"));
    ASSERT_TRUE(WaitForSheet(2, "hero.spr"));
    FramesAfter(4);

    // Object 1 covers x from -0.5 to 0.5 and object 2 from 0 to 1, both up to y 2. The first tap
    // hits both and the greater i wins, the second hits object 1 alone, the third hits neither.
    TapAt({ 0.25f, 1 });
    TapAt({ -0.25f, 1 });
    TapAt({ 0.75f, 2.5f });
    EXPECT_EQ(ClickedIds(), (std::vector<uint32_t> { 2, 1, 1 })) << "above both, the last pick stays";
    EXPECT_EQ(Main::instance->worldCamera->GetSelection(), Obj(1));
    EXPECT_EQ(Obj(1)->renderer->color.a, 1);
}

} // namespace
} // namespace norvash
