#pragma once

#include "engine/ui/LayoutSource.h"

#include <cstdint>
#include <span>
#include <vector>

namespace norvash {

class Component;
class LayoutGroup;
class SceneObject;
struct Rect;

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
    // The same from a list of an object's layout sources.
    static AxisSizes SizesOf(std::span<const LayoutSourceRef> sources, Axis axis);

    // Rebuilds performed since start-up (benchmarks read it).
    static long RebuildCount() { return rebuilds_; }
    // The canvas scale factor of the rebuild under way (or the last one), so that layout
    // sources need not look for their canvas.
    static float PassScale() { return passScale_; }

private:
    friend class Canvas;
    // One rebuild, the rectangles it writes not noted for the layout (SceneObject::LayoutHold).
    static void Rebuild(SceneObject& root);

    // The active objects of a rebuild in hierarchy order, each with its layout components, its
    // layout sources, its place in the tree and what a layout group needs of it, and the
    // controllers reached in the vertical pass. The passes walk these lists rather than the
    // objects and their components: what they need lies together, and the objects of a large
    // tree, which do not fit the caches, are visited as few times as the passes allow.
    struct Part {
        Component* component;
        LayoutSource* source;
        LayoutController* controller;
        LayoutGroup* group;
        bool self;
    };
    struct Item {
        SceneObject* object;
        // Null while the object has no rectangle.
        Rect* rect;
        int parent;
        // Its first active child and its next active sibling (-1: none).
        int firstChild;
        int nextSibling;
        // One past the last item of its subtree.
        uint32_t end;
        uint32_t partsBegin;
        uint32_t partsEnd;
        uint32_t sourcesBegin;
        uint32_t sourcesEnd;
        // Its first layout element asks its parent's group to leave it out.
        bool ignored;
        RectF own;
    };
    struct Tree {
        std::vector<Item> items;
        std::vector<Part> parts;
        std::vector<LayoutSourceRef> sources;
        std::vector<LayoutController*> visited;
        std::vector<uint32_t> open;
    };
    static int Collect(SceneObject& object, int parent, Tree& tree);
    static void Prefetch(const Tree& tree, size_t i);
    static void GatherInput(Tree& tree, size_t i, Axis axis);
    static void SetLayout(Tree& tree, size_t i, const RectF& rootParent, Axis axis);

    static inline long rebuilds_ = 0;
    static inline float passScale_ = 1;
    static inline bool rebuilding_ = false;
    static inline Tree tree_;
};

} // namespace norvash
