#pragma once

#include "engine/render/RenderDevice.h"
#include "engine/render/SpriteDraw.h"

#include <vector>

namespace norvash {

class Camera;

// The draw order of a frame: the world's sprite renderers through the main camera, by sorting
// order and then creation order, and then every registered draw layer by its draw order (the
// UI canvas is one). Platforms call Draw once per frame on their device.
class Renderer {
public:
    static void AddLayer(DrawLayer* layer);
    static void RemoveLayer(DrawLayer* layer);

    static void Draw(RenderDevice& device);

    // The world's draws for a camera onto a screen of the given size, culled to the screen, in
    // drawing order. Appends to out.
    static void CollectWorld(const Camera& camera, Vec2 screen, std::vector<SpriteDraw>& out);

private:
    static inline std::vector<DrawLayer*> layers_;
    static inline std::vector<SpriteDraw> draws_;
};

} // namespace norvash
