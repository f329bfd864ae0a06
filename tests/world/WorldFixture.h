#pragma once

#include "tests/engine/http/nginx/NginxServer.h"
#include "tests/gui/GuiFixture.h"
#include "world/WorldObject.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace norvash::test {

// The client connected to a scripted game server, with a real asset server that holds a few
// small sprite sheets: tests send setObject messages and read the world objects back.
//
// Sheets (16 pixels per unit, each sprite 16 x 32 texels with its pivot at the bottom centre):
//   hero.spr   an angle sheet: Idle3, Walk3, Walk5, WalkOver3, Hide5
//   pet.spr    a front/back sheet: IdleFront, WalkFront, WalkBack, WalkFrontOver
//   tile.spr   one 32 x 16 sprite (2 x 1 world units), pivot at its centre
//   wide.spr   an angle sheet of one sprite 64 x 16: too wide to fade
class WorldFixture : public GuiFixture {
public:
    using Pairs = std::vector<std::pair<std::string, Value>>;
    // A setObject message: the id, then each key with its value (a null value is sent as absent).
    static OutPacket SetObjectPacket(uint32_t id, const Pairs& pairs);

protected:
    void SetUp() override;
    void TearDown() override;

    // Sends one setObject message and runs a frame.
    void SetObject(uint32_t id, const Pairs& pairs);
    void QueueObject(uint32_t id, const Pairs& pairs) { peer->Send(SetObjectPacket(id, pairs)); }
    // The registered object, or null.
    static WorldObject* Obj(uint32_t id);
    // Runs frames until done() holds or 10 seconds of real time have passed, and says whether
    // it holds: downloads take real time, which fixed-step frames, run back to back, do not
    // wait for (a count of frames passes in a few milliseconds on a quick machine).
    bool RunUntil(const std::function<bool()>& done);
    // Runs frames until the object shows the sheet of that name from the cache, or the bound passes.
    bool WaitForSheet(uint32_t id, const std::string& sheetName);
    // The name of the animation an object plays.
    static std::string Playing(const SpritePlayer& player);

    std::filesystem::path folder;
    std::unique_ptr<NginxServer> assets;
    std::string savedBase;
};

} // namespace norvash::test
