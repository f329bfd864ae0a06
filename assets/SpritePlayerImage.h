#pragma once

#include "assets/SpritePlayer.h"
#include "engine/scene/Handle.h"

namespace norvash {

class UIImage;

// Shows the animation on a UI image of its scene object (the loading screen's animation).
// Mirror flags of the frames are not used on UI images.
class SpritePlayerImage : public SpritePlayer {
public:
    Handle<UIImage> image;

    void Update() override;
    // Takes the UI image on the object, or adds one that keeps its sprite's aspect ratio.
    void SetSpriteData(std::shared_ptr<SpriteData> sheet) override;
    // Shows the new animation's first frame at once.
    void Play(std::string_view name) override;

    void FlipX(bool) { }
    void SetOrder(int) { }
    void SetSpeed(float) { }

private:
    void Show();
};

} // namespace norvash
