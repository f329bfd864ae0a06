#pragma once

namespace norvash {

class DrawLayer;

// Hands canvases to the renderer as draw layers over the world.
class UiRenderHook {
public:
    static void AddLayer(DrawLayer* layer);
    static void RemoveLayer(DrawLayer* layer);
};

} // namespace norvash
