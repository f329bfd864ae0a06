/*
 * Drives the client one frame at a time with queued pointer events and collects the camera and
 * click messages that come out at the server's end. Down, MoveTo, Up and Tap all go through Step,
 * which runs the frame, advances frameNo and appends to sent, so frame numbers can be compared
 * across calls. AddObject and TextureOf build objects for the pick without the server or any
 * sheet.
 */
#include "tests/world/camera/CameraFixture.h"

#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Scene.h"
#include "net/ByteReader.h"

namespace norvash::test {

void CameraFixture::SetUp()
{
    // The object registry is static and outlives a single test, so it is emptied before the client
    // starts and again after it has gone.
    WorldObject::Clear();
    GuiFixture::SetUp();
    // Whatever start-up sends is no concern of these tests.
    FramesAfter(4);
}

void CameraFixture::TearDown()
{
    GuiFixture::TearDown();
    WorldObject::Clear();
}

Vec2 CameraFixture::ScreenAt(Vec2 world)
{
    Vec3 s = Camera::Main()->WorldToScreen({ world.x, world.y, 0 });
    // WorldToScreen counts y from the bottom, pointer events from the top.
    return { s.x, Screen::Size().y - s.y };
}

void CameraFixture::Step(const std::function<void()>& queue)
{
    Frame(queue);
    // Counted before the poll, so what arrives during the first Step is stamped 1.
    ++frameNo;
    for (const auto& f : peer->PollAll()) {
        if (f.type != PacketType::setCamera && f.type != PacketType::click)
            continue;
        ReadFrame r(f);
        ByteReader& reader = r.packet.GetReader();
        Message m;
        m.type = f.type;
        m.frame = frameNo;
        if (f.type == PacketType::click) {
            // A click has a flag byte and an id ahead of the two floats that both types share;
            // reading them in another order would shift every later field.
            m.isLong = reader.ReadByte() != 0;
            m.id = reader.ReadUInt32();
        }
        m.x = reader.ReadFloat();
        m.y = reader.ReadFloat();
        EXPECT_EQ(r.packet.Available(), 0u) << "message of type " << int(f.type) << " is longer than its fields";
        sent.push_back(m);
    }
}

void CameraFixture::Down(Vec2 at)
{
    Step([&] {
        // The move comes first so that the pointer is already at the point when the button
        // changes.
        input.QueuePointer(InputEvent::Kind::PointerMove, at);
        input.QueuePointer(InputEvent::Kind::PointerDown, at);
    });
}

void CameraFixture::MoveTo(Vec2 at)
{
    Step([&] { input.QueuePointer(InputEvent::Kind::PointerMove, at); });
}

void CameraFixture::Up(Vec2 at)
{
    Step([&] {
        input.QueuePointer(InputEvent::Kind::PointerMove, at);
        input.QueuePointer(InputEvent::Kind::PointerUp, at);
    });
}

void CameraFixture::Tap(Vec2 at, int heldFrames)
{
    Down(at);
    Steps(heldFrames);
    Up(at);
}

WorldObject& CameraFixture::AddObject(uint32_t id, Vec2 position, int order, std::shared_ptr<Texture> texture,
    RectF rect, Vec2 pivot, float pixelsPerUnit)
{
    SceneObject& object = Scene::CreateObject("obj" + std::to_string(id));
    object.transform.localPosition = { position.x, position.y, 0 };
    auto& world = object.AddComponent<WorldObject>();
    world.id = id;
    // Registered by raw pointer under its id: a second object with the same id takes over the
    // entry.
    WorldObject::objects[id] = &world;
    auto& renderer = object.AddComponent<SpriteRenderer>();
    renderer.sprite = Sprite { std::move(texture), rect, pivot, pixelsPerUnit };
    renderer.sortingOrder = order;
    renderer.material = Main::instance->defaultMaterial;
    world.renderer = Handle<SpriteRenderer>(&renderer);
    return world;
}

std::shared_ptr<Texture> CameraFixture::TextureOf(int w, int h, const std::function<bool(int, int)>& transparent)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (transparent && transparent(x, y))
                // Rows run from the top down.
                rgba[(static_cast<size_t>(h - 1 - y) * w + x) * 4 + 3] = 0;
    return Texture::FromPixels(w, h, std::move(rgba));
}

} // namespace norvash::test
