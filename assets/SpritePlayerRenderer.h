#pragma once

#include "assets/SpritePlayer.h"
#include "engine/scene/Handle.h"

namespace norvash {

class Material;
class SpriteRenderer;

// Shows the animation on a world sprite renderer of its scene object, with mirroring, drawing
// order and transparency. Mirroring has two sources that never mix: for a sheet without
// "Front" animations each frame's mirror flag decides (a FlipX lasts until the next frame is
// shown); for a sheet with them the frames leave mirroring alone and FlipX decides.
class SpritePlayerRenderer : public SpritePlayer {
public:
    // The material every player gives its renderer: the scene's default material, set with
    // the scene by the main controller; none means the engine's default.
    static inline const Material* defaultMaterial = nullptr;

    Handle<SpriteRenderer> renderer;

    void Update() override;
    // Takes the sprite renderer on the object or adds one, and gives it the default material.
    void SetSpriteData(std::shared_ptr<SpriteData> sheet) override;
    // Shows the new animation's first frame, and its mirroring, at once.
    void Play(std::string_view name) override;
    // The alpha of the renderer's colour; red, green and blue stay.
    virtual void SetAlpha(float value);

    // These do nothing until the first SetSpriteData has found or added the renderer.
    void FlipX(bool flag);
    void SetOrder(int order);
    // Playback speed is fixed by the sheet's frame times.
    void SetSpeed(float) { }

private:
    void Show();
};

} // namespace norvash
