#pragma once

#include "engine/render/DrawList.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SpriteDraw.h"

#include <vector>

namespace norvash {

class Camera;

// The draw order of a frame: the world's sprite renderers through the main camera, by sorting
// order and then creation order, and then every registered draw layer by its draw order (the
// UI canvas is one).
//
// A platform draws a frame only when it differs from the one on screen: RecordFrame collects
// the frame's draws as data (the world's sprites and every layer, exactly as Draw would send
// them) and compares them with the draws last shown, and only then does the platform clear its
// device, ReplayFrame and present. So whatever changes what is drawn (a transform, a sprite, a
// colour, a text, the layout, a canvas, the screen's size) marks the frame by changing its
// draws; what changes the picture outside them (a window shown again after it was covered, a
// lost device, the colour under the world) calls Invalidate.
class Renderer {
public:
    static void AddLayer(DrawLayer* layer);
    static void RemoveLayer(DrawLayer* layer);

    // Draws the frame onto the device at once, whatever was drawn before.
    static void Draw(RenderDevice& device);

    // Collects the frame's draws for a screen of the given size; true when they differ from
    // those ReplayFrame last sent, or Invalidate was called since.
    static bool RecordFrame(Vec2 screen);
    // Sends the draws RecordFrame collected to the device (leaving out what later opaque draws
    // hide) and takes them as the frame on screen.
    static void ReplayFrame(RenderDevice& device);
    // The next RecordFrame reports a change.
    static void Invalidate() { invalid_ = true; }
    // The draws of the frame last recorded, and of the one last replayed.
    static const DrawList& Recorded() { return recorded_; }
    static const DrawList& Shown() { return shown_; }
    // Frames replayed since start-up: a still screen adds none.
    static long Replays() { return replays_; }

    // The world's draws for a camera onto a screen of the given size, culled to the screen, in
    // drawing order. Appends to out.
    static void CollectWorld(const Camera& camera, Vec2 screen, std::vector<SpriteDraw>& out);

private:
    static inline std::vector<DrawLayer*> layers_;
    static inline std::vector<SpriteDraw> draws_;
    static inline DrawList recorded_;
    static inline DrawList shown_;
    static inline bool invalid_ = true;
    static inline long replays_ = 0;
};

} // namespace norvash
