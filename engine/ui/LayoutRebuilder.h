#pragma once

#include "engine/ui/LayoutSource.h"

#include <vector>

namespace norvash {

class SceneObject;

// Runs layout passes. A rebuild of an object's subtree gathers the layout inputs and sets the
// rectangles along the horizontal axis, then along the vertical one, and leaves every visited
// rectangle's computed cache up to date. Canvases rebuild their whole tree before they draw;
// game code asks for an immediate rebuild of one rectangle's subtree when it must read sizes
// within the same frame.
class LayoutRebuilder {
public:
    static void ForceRebuild(SceneObject& root);

    // The sizes of an object along an axis from its active and enabled layout sources (the
    // highest priority wins, the largest of each size among equals); zero without sources.
    static AxisSizes SizesOf(const SceneObject& object, Axis axis);

    // Rebuilds performed since start-up (benchmarks read it).
    static long RebuildCount() { return rebuilds_; }
    // The canvas scale factor of the rebuild under way (or the last one), so that layout
    // sources need not look for their canvas.
    static float PassScale() { return passScale_; }

private:
    static inline long rebuilds_ = 0;
    static inline float passScale_ = 1;
    static inline bool rebuilding_ = false;
    static inline std::vector<LayoutController*> visited_;
};

} // namespace norvash
