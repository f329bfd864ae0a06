/*
 * Works in two steps per axis: CalculateGroupInput gathers the children's sizes into totals and
 * keeps them in childSizes_, then SetLayout turns those totals and the group's actual rectangle
 * into child positions. The input step has to come first, as SetLayout splits room by its totals.
 * Along the main axis children share the length; across it each is sized on its own.
 */
#include "engine/ui/LinearLayoutGroup.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/LayoutRebuilder.h"

#include <algorithm>

namespace norvash {

AxisSizes LinearLayoutGroup::ChildSizes(size_t i, Axis axis) const
{
    bool control = axis == Axis::Horizontal ? childControlWidth : childControlHeight;
    bool expand = axis == Axis::Horizontal ? childForceExpandWidth : childForceExpandHeight;
    AxisSizes s;
    if (control) {
        s = SizesOfChild(i, axis);
    } else {
        // An uncontrolled child can't shrink: its present size is both minimum and preferred.
        // Forced expansion below may still widen its cell, not the child.
        s.min = s.preferred = AxisOf(ChildRect(i).sizeDelta, axis);
        s.flexible = 0;
    }
    if (expand)
        s.flexible = std::max(s.flexible, 1.0f);
    return s;
}

AxisSizes LinearLayoutGroup::SizesAt(size_t i, Axis axis) const
{
    const std::vector<AxisSizes>& sizes = childSizes_[static_cast<int>(axis)];
    // Before the first input pass, or once the child count differs, the kept sizes don't line up
    // with the children, so they are worked out anew.
    return sizes.size() == ChildCount() ? sizes[i] : ChildSizes(i, axis);
}

void LinearLayoutGroup::CalculateGroupInput(Axis axis)
{
    float pad = axis == Axis::Horizontal ? padding.Horizontal() : padding.Vertical();
    float totalMin = pad, totalPreferred = pad, totalFlexible = 0;
    bool main = MainAxis(axis);
    // Kept for SetLayout along the same axis: nothing a child's sizes come from changes between
    // the two (its own controllers run after this group's).
    std::vector<AxisSizes>& sizes = childSizes_[static_cast<int>(axis)];
    sizes.clear();
    size_t n = ChildCount();
    for (size_t i = 0; i < n; ++i) {
        AxisSizes s = ChildSizes(i, axis);
        sizes.push_back(s);
        if (main) {
            totalMin += s.min + spacing;
            totalPreferred += s.preferred + spacing;
            totalFlexible += s.flexible;
        } else {
            totalMin = std::max(totalMin, s.min + pad);
            totalPreferred = std::max(totalPreferred, s.preferred + pad);
            totalFlexible = std::max(totalFlexible, s.flexible);
        }
    }
    // The loop added spacing after every child, one too many: three children of 50 with spacing 10
    // and padding 20 give 200, less 10 is 190. An empty group keeps just its padding.
    if (main && n > 0) {
        totalMin -= spacing;
        totalPreferred -= spacing;
    }
    SetTotals(axis, totalMin, std::max(totalMin, totalPreferred), totalFlexible);
}

void LinearLayoutGroup::SetLayout(Axis axis, const RectF& own, const RectF&)
{
    bool control = axis == Axis::Horizontal ? childControlWidth : childControlHeight;
    float size = AxisOf(own.Size(), axis);
    float pad = axis == Axis::Horizontal ? padding.Horizontal() : padding.Vertical();
    float alignment = AlignmentOn(axis);
    FetchChildRects();
    if (!MainAxis(axis)) {
        float inner = size - pad;
        for (size_t i = 0; i < ChildCount(); ++i) {
            Rect& child = ChildRect(i);
            AxisSizes s = SizesAt(i, axis);
            // With inner 80, minimum 20 and preferred 50, a child gets 50, or 80 if flexible.
            float required = std::clamp(inner, s.min, s.flexible > 0 ? size : s.preferred);
            float start = StartOffset(axis, required, size);
            if (control) {
                SetChildAlongAxis(child, axis, start, required);
            } else {
                float inCell = (required - AxisOf(child.sizeDelta, axis)) * alignment;
                SetChildAlongAxis(child, axis, start + inCell);
            }
        }
        return;
    }
    AxisSizes totals = LayoutSizes(axis);
    float pos = axis == Axis::Horizontal ? padding.left : padding.top;
    float flexMultiplier = 0;
    // With room to spare every child gets its preferred size, and the flexible ones share the
    // rest; with too little, they shrink from preferred towards their minimum together.
    float minToPreferred = 1;
    // Size 300 with preferred 200 and total weight 4 gives 25 per unit of weight. Size 150 between
    // minimum 100 and preferred 200 gives 0.5, so a child of 40 to 80 gets 60. Below the minimum
    // the factor stops at 0 and children overrun the group.
    float surplus = size - totals.preferred;
    if (surplus > 0) {
        if (totals.flexible == 0)
            pos = StartOffset(axis, totals.preferred - pad, size);
        else
            flexMultiplier = surplus / totals.flexible;
    } else if (totals.min != totals.preferred) {
        minToPreferred = std::clamp((size - totals.min) / (totals.preferred - totals.min), 0.0f, 1.0f);
    }
    for (size_t i = 0; i < ChildCount(); ++i) {
        Rect& child = ChildRect(i);
        AxisSizes s = SizesAt(i, axis);
        float childSize = s.min + (s.preferred - s.min) * minToPreferred + s.flexible * flexMultiplier;
        if (control) {
            SetChildAlongAxis(child, axis, pos, childSize);
        } else {
            float inCell = (childSize - AxisOf(child.sizeDelta, axis)) * alignment;
            SetChildAlongAxis(child, axis, pos + inCell);
        }
        // Advances by the cell, not the child's own size, so uncontrolled children keep their
        // shares too.
        pos += childSize + spacing;
    }
}

} // namespace norvash
