/*
 * Picks the children a layout group arranges and turns offsets from the group's top-left corner
 * into anchored positions. Derived groups call CollectChildren first, then find a start with
 * StartOffset and write each rectangle through SetChildAlongAxis, one axis per call.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/UiCast.h"

namespace norvash {

void LayoutGroup::CollectChildren()
{
    children_.clear();
    if (!HasObject())
        return;
    for (const auto& child : Object().Children()) {
        if (!child->ActiveSelf())
            continue;
        // The child's first layout element decides (UiCast: a dynamic_cast per component and
        // child costs much of a layout pass).
        bool ignored = false;
        for (const auto& c : child->Components())
            if (auto* element = UiCast<LayoutElement>::From(c.get()); element && !c->IsDestroying()) {
                // The first element not being destroyed settles it even when disabled, in which
                // case the child takes part.
                ignored = element->enabled && element->ignoreLayout;
                break;
            }
        if (!ignored)
            children_.push_back(child.get());
    }
}

float LayoutGroup::AlignmentOn(Axis axis) const
{
    Vec2 f = AnchorFraction(childAlignment);
    // Offsets run from the top, fractions from the bottom.
    return axis == Axis::Horizontal ? f.x : 1 - f.y;
}

float LayoutGroup::StartOffset(Axis axis, float requiredWithoutPadding, float available) const
{
    float pad = axis == Axis::Horizontal ? padding.Horizontal() : padding.Vertical();
    // Negative when the content is too big, so centred content then overflows both edges equally.
    float surplus = available - (requiredWithoutPadding + pad);
    return (axis == Axis::Horizontal ? padding.left : padding.top) + surplus * AlignmentOn(axis);
}

void LayoutGroup::SetChildAlongAxis(SceneObject& child, Axis axis, float pos, float size)
{
    Rect& r = child.GetRect();
    r.anchorMin = r.anchorMax = { 0, 1 };
    AxisOf(r.sizeDelta, axis) = size;
    float pivot = AxisOf(r.pivot, axis);
    // Y grows upwards from the top anchor, hence the negation: pos 10, size 40 and pivot 0.5 give
    // -30.
    AxisOf(r.anchoredPosition, axis) = axis == Axis::Horizontal ? pos + size * pivot : -pos - size * (1 - pivot);
}

void LayoutGroup::SetChildAlongAxis(SceneObject& child, Axis axis, float pos)
{
    SetChildAlongAxis(child, axis, pos, AxisOf(child.GetRect().sizeDelta, axis));
}

} // namespace norvash
