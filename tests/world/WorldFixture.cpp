/*
 * Gives each world test a temporary folder of small sprite sheets, a picture and a sound, served
 * over HTTP by a server of its own that the Loader's base URL points to. Tests queue setObject
 * packets, run frames, and then look at the resulting objects and their players. The objects, the
 * volume and the base URL are static state that outlives a test, so SetUp and TearDown both reset
 * it.
 */
#include "tests/world/WorldFixture.h"

#include "assets/Loader.h"
#include "tests/world/WorldSheets.h"

#include <chrono>

namespace norvash::test {

void WorldFixture::SetUp()
{
    WorldObject::Clear();
    WorldObject::volume = 100;
    GuiFixture::SetUp();
    folder = NginxServer::MakeTempFolder("world");
    Write(folder / "hero.spr",
        Sheet(5, { { "Idle3", 0 }, { "Walk3", 1 }, { "Walk5", 2 }, { "WalkOver3", 3 }, { "Hide5", 4 } }));
    Write(folder / "pet.spr",
        Sheet(4, { { "IdleFront", 0 }, { "WalkFront", 1 }, { "WalkBack", 2 }, { "WalkFrontOver", 3 } }));
    {
        SheetBytes s;
        s.Image(Strip(1, 32, 16)).U8(0x41).Sprite(0, 0, 32, 16, -16, -8).U8(1).Animation("Ground", 10, { 0 });
        Write(folder / "tile.spr", s.bytes);
    }
    {
        SheetBytes s;
        s.Image(Strip(1, 64, 16)).U8(0x41).Sprite(0, 0, 64, 16, -32, -16).U8(1).Animation("Wall0", 10, { 0 });
        Write(folder / "wide.spr", s.bytes);
    }
    Write(folder / "pic.png", Strip(1, 20, 10));
    // This overload throws when the source is absent, so SetUp fails at once if the sound was not
    // built.
    std::filesystem::copy_file(
        std::filesystem::path(NORVASH_TEST_BUILD) / "tools/demo-server/assets/chime.ogg", folder / "chime.ogg");
    assets = std::make_unique<NginxServer>(folder);
    savedBase = Loader::BaseUrl();
    Loader::SetBaseUrl(assets->Origin() + "/");
}

void WorldFixture::TearDown()
{
    Loader::SetBaseUrl(savedBase);
    assets.reset();
    GuiFixture::TearDown();
    WorldObject::Clear();
    WorldObject::volume = 100;
    // With an error code, a failed removal does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

OutPacket WorldFixture::SetObjectPacket(uint32_t id, const Pairs& pairs)
{
    OutPacket packet(PacketType::setObject);
    packet.GetWriter().WriteUInt32(id);
    // No count is written: an empty list leaves the id alone, which removes the object.
    for (const auto& [key, value] : pairs) {
        packet.writeString(key);
        if (value.IsNull())
            packet.GetWriter().WriteByte(255); // the tag of an absent value
        else
            packet.writeValue(value);
    }
    return packet;
}

void WorldFixture::SetObject(uint32_t id, const Pairs& pairs)
{
    // One frame may not be enough for a sheet still being fetched; WaitForSheet covers that.
    QueueObject(id, pairs);
    RunFrames(1);
}

WorldObject* WorldFixture::Obj(uint32_t id)
{
    auto it = WorldObject::objects.find(id);
    return it == WorldObject::objects.end() ? nullptr : it->second;
}

bool WorldFixture::RunUntil(const std::function<bool()>& done)
{
    // The deadline is checked only after done() fails, so a condition that already holds runs no
    // frame.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        RunFrames(1);
    }
    return true;
}

bool WorldFixture::WaitForSheet(uint32_t id, const std::string& sheetName)
{
    return RunUntil([&] {
        WorldObject* o = Obj(id);
        if (!o || !o->data)
            return false;
        auto it = Loader::cache.find(sheetName);
        // Comparing pointers makes sure the object has this sheet, not one it showed before.
        return it != Loader::cache.end() && it->second.GetSpriteData() == o->data;
    });
}

std::string WorldFixture::Playing(const SpritePlayer& player)
{
    if (!player.data || !player.animation)
        return "";
    // The player holds no name, so the animation is found by its address.
    for (const std::string& name : player.data->GetAnimations())
        if (&player.data->GetAnimation(name) == player.animation.get())
            return name;
    return "?";
}

} // namespace norvash::test
