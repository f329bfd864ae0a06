#pragma once

#include "assets/SpriteData.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace norvash {

// Plays one named animation of a sprite sheet on its scene object. This base only keeps the
// sheet, the animation and the time since it started; SpritePlayerImage and
// SpritePlayerRenderer show the frames. SetSpriteData and Play are virtual; FlipX and SetOrder
// are plain, so a call goes to the class of the reference it is made through.
class SpritePlayer : public Component {
public:
    std::shared_ptr<SpriteData> data;
    // The entry array being played; it shares ownership of its sheet, so it stays valid after
    // the player's sheet is replaced or removed.
    std::shared_ptr<const std::vector<uint16_t>> animation;
    // Seconds since the animation started.
    float time = 0;

    void Update() override;

    // Stores the sheet and plays its first animation; with no sheet, the last animation and
    // time stay and nothing new is shown.
    virtual void SetSpriteData(std::shared_ptr<SpriteData> sheet);
    // Restarts the named animation from its first frame. A name the sheet does not have (or no
    // sheet at all) logs an error and leaves nothing to play.
    virtual void Play(std::string_view name);

    void FlipX(bool) { }
    void SetOrder(int) { }

protected:
    // The sprite the current animation shows now, or null when there is nothing to show.
    const Sprite* CurrentSprite(bool& flip) const;
};

} // namespace norvash
