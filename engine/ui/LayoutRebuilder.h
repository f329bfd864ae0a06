#pragma once

#include "engine/ui/LayoutSource.h"

#include <cstdint>

#include <vector>

namespace norvash {

class Component;
class SceneObject;

// Runs layout passes. A rebuild of an object's subtree gathers the layout inputs and sets the
// rectangles along the horizontal axis, then along the vertical one, and leaves every visited
// rectangle's computed cache up to date. Canvases rebuild their whole tree before they draw;
// game code asks for an immediate rebuild of one rectangle's subtree when it must read sizes
// within the same frame.
class LayoutRebuilder {
public:
    // Rebuilds root's subtree now; its canvas also lays out afresh at its next draw.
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
    friend class Canvas;
    // One rebuild, the rectangles it writes not noted for the layout (SceneObject::LayoutHold).
    static void Rebuild(SceneObject& root);

    // The active objects of a rebuild in hierarchy order, each with its parent's index and
    // its layout components, and the controllers reached in the vertical pass.
    struct Part {
        Component* component;
        LayoutSource* source;
        LayoutController* controller;
        bool self;
    };
    struct Item {
        SceneObject* object;
        int parent;
        uint32_t partsBegin;
        uint32_t partsEnd;
        RectF own;
    };
    struct Tree {
        std::vector<Item> items;
        std::vector<Part> parts;
        std::vector<LayoutController*> visited;
    };
    static void Collect(SceneObject& object, int parent, Tree& tree);
    static void Prefetch(const Tree& tree, size_t i);
    static void GatherInput(Tree& tree, Axis axis);
    static void SetLayout(Tree& tree, const RectF& rootParent, Axis axis);

    static inline long rebuilds_ = 0;
    static inline float passScale_ = 1;
    static inline bool rebuilding_ = false;
    static inline Tree tree_;
};

} // namespace norvash
