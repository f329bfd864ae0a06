#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/LayoutSource.h"
#include "engine/ui/Padding.h"
#include "engine/ui/UiTypes.h"

#include <cstdint>
#include <vector>

namespace norvash {

class SceneObject;
struct Rect;

// The common part of layout groups: padding, where the children sit when they need less room
// than there is, and the children that take part (active direct children). A group places its
// children from its rectangle's top-left corner: their anchors and pivot-relative positions are
// its to set, as are their sizes along the axes it controls.
class LayoutGroup : public Component, public LayoutSource, public LayoutController {
public:
    Padding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Lists the children at the horizontal pass (unless a rebuild has just listed them), then
    // gathers the group's sizes from them.
    void CalculateLayoutInput(Axis axis) final;
    AxisSizes LayoutSizes(Axis axis) const override { return totals_[static_cast<int>(axis)]; }
    void HashLayoutInput(LayoutHash& hash) const override
    {
        hash.Add(padding.left);
        hash.Add(padding.right);
        hash.Add(padding.top);
        hash.Add(padding.bottom);
        hash.Add(static_cast<int>(childAlignment));
        HashGroupFields(hash);
    }

protected:
    virtual void HashGroupFields(LayoutHash& hash) const = 0;
    virtual void CalculateGroupInput(Axis axis) = 0;
    // Active children in sibling order that do not ignore layout (listed at each horizontal
    // input pass).
    size_t ChildCount() const { return children_.size(); }
    SceneObject& Child(size_t i) const { return *children_[i].object; }
    // Child i's rectangle, for writing (a child without one is given one).
    Rect& ChildRect(size_t i) const;
    // Starts fetching the children's rectangles, which lie apart in a large tree, before a
    // loop places them.
    void FetchChildRects() const
    {
        for (const Listed& c : children_)
            if (c.rect)
                __builtin_prefetch(c.rect);
    }
    // Child i's sizes along the axis from its layout sources, as LayoutRebuilder::SizesOf.
    AxisSizes SizesOfChild(size_t i, Axis axis) const;
    float AlignmentOn(Axis axis) const;
    // Where content of the given size (without padding) starts along the axis, from the top
    // or left edge inside the group's rectangle.
    float StartOffset(Axis axis, float requiredWithoutPadding, float available) const;
    // Places a child at pos (from the top or left edge) with a size, or keeps its size.
    static void SetChildAlongAxis(Rect& child, Axis axis, float pos, float size);
    static void SetChildAlongAxis(Rect& child, Axis axis, float pos);
    void SetTotals(Axis axis, float min, float preferred, float flexible)
    {
        totals_[static_cast<int>(axis)] = { min, preferred, flexible };
    }

private:
    // A rebuild lists the children from what it has already found of them (LayoutRebuilder).
    friend class LayoutRebuilder;
    void CollectChildren();
    void BeginListing();
    // The list of children made at the last listing stands (nothing it holds has changed).
    void KeepListing() { listed_ = true; }
    void ListChild(SceneObject& child, Rect* rect, const LayoutSourceRef* sources, size_t count);

    struct Listed {
        SceneObject* object;
        // Kept when a rebuild lists the child with its rectangle (its writes are not noted).
        Rect* rect;
        uint32_t sourcesBegin;
        uint32_t sourcesEnd;
    };
    std::vector<Listed> children_;
    std::vector<LayoutSourceRef> childSources_;
    bool listed_ = false;
    AxisSizes totals_[2];
};

} // namespace norvash
