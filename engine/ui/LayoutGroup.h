#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/LayoutSource.h"
#include "engine/ui/Padding.h"
#include "engine/ui/UiTypes.h"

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
    // Active children in sibling order (refreshed at each horizontal input pass).
    const std::vector<SceneObject*>& Children() const { return children_; }
    void CollectChildren();
    float AlignmentOn(Axis axis) const;
    // Where content of the given size (without padding) starts along the axis, from the top
    // or left edge inside the group's rectangle.
    float StartOffset(Axis axis, float requiredWithoutPadding, float available) const;
    // Places a child at pos (from the top or left edge) with a size, or keeps its size.
    static void SetChildAlongAxis(SceneObject& child, Axis axis, float pos, float size);
    static void SetChildAlongAxis(SceneObject& child, Axis axis, float pos);
    void SetTotals(Axis axis, float min, float preferred, float flexible)
    {
        totals_[static_cast<int>(axis)] = { min, preferred, flexible };
    }

private:
    std::vector<SceneObject*> children_;
    AxisSizes totals_[2];
};

} // namespace norvash
