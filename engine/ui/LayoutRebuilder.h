#pragma once

#include "engine/ui/LayoutSource.h"

#include <cstdint>
#include <span>
#include <vector>

namespace norvash {

class Component;
class LayoutElement;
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
    // Rebuilds that listed their tree afresh (the others used the kept listing).
    static long ListingCount() { return listings_; }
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
    // tree, which do not fit the caches, are visited as few times as the passes allow. The
    // outermost rebuild keeps its listing, and the next rebuild of the same object uses it
    // again while no structure has changed in the scene (SceneObject::StructureChanges) and
    // no object was freed: a rebuild after texts or sizes change lists nothing.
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
        // Its first layout element (null: none), and whether it asks its parent's group to
        // leave the object out.
        const LayoutElement* element;
        bool ignored;
        RectF own;
    };
    struct Tree {
        std::vector<Item> items;
        std::vector<Part> parts;
        std::vector<LayoutSourceRef> sources;
        std::vector<LayoutController*> visited;
        std::vector<uint32_t> open;
        // The items that have a layout element, whose flags are read again when the listing
        // is used again.
        std::vector<uint32_t> elements;
        // What the listing was made of: its root, and the scene's counts at the time.
        // (No initializers: the kept tree is a static, zeroed before use.)
        const SceneObject* root;
        uint64_t structureChanges;
        uint64_t freedCount;
    };
    static bool ListingHolds(const Tree& tree, const SceneObject& root);
    static void GatherListed(Tree& tree);
    static int Collect(SceneObject& object, int parent, Tree& tree);
    // Fetches item i's object and its components' first lines; FetchParts the components only.
    static void Prefetch(const Tree& tree, size_t i);
    static void FetchParts(const Tree& tree, size_t i);
    // keepListing: the groups' lists of children from the listing the tree was made with stand.
    static void GatherInput(Tree& tree, size_t i, Axis axis, bool keepListing = false);
    // Gathers the inputs of the open items (tree.open) whose subtrees end at or before item i,
    // innermost first, and closes them: called at each item of a walk, and with i = the item
    // count at its end, it gathers every object after its children.
    static void GatherClosed(Tree& tree, size_t i, Axis axis, bool keepListing = false);
    static void SetLayout(Tree& tree, size_t i, const RectF& rootParent, Axis axis);

    static inline long rebuilds_ = 0;
    static inline long listings_ = 0;
    static inline float passScale_ = 1;
    static inline bool rebuilding_ = false;
    static inline Tree tree_;
};

} // namespace norvash
