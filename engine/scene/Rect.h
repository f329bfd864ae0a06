#pragma once

#include "engine/core/RectF.h"
#include "engine/core/Vec2.h"

namespace norvash {

// The rectangle of a UI object inside its parent's rectangle, in canvas units: anchors as
// fractions of the parent's rectangle, a pivot as a fraction of the own rectangle, the pivot's
// offset from the anchors, and the size beyond the anchors' span. Point anchors (minimum equal
// to maximum) make sizeDelta the plain size; stretched anchors make it a margin.
struct Rect {
    Vec2 anchorMin { 0.5f, 0.5f };
    Vec2 anchorMax { 0.5f, 0.5f };
    Vec2 pivot { 0.5f, 0.5f };
    Vec2 anchoredPosition;
    Vec2 sizeDelta { 100, 100 };

    // A cache for the UI toolkit, not part of the placement: the rectangle in canvas units
    // (origin at the canvas's bottom-left corner) that the last layout pass or drawing gave
    // this object. Copies carry it, comparisons ignore it.
    RectF computed;

    // The rectangle this yields inside the parent's rectangle.
    RectF Compute(const RectF& parent) const
    {
        Vec2 lo = parent.Min() + Scale(parent.Size(), anchorMin);
        Vec2 hi = parent.Min() + Scale(parent.Size(), anchorMax);
        Vec2 size = (hi - lo) + sizeDelta;
        Vec2 pivotAt = lo + Scale(hi - lo, pivot) + anchoredPosition;
        Vec2 min = pivotAt - Scale(size, pivot);
        return { min.x, min.y, size.x, size.y };
    }

    bool operator==(const Rect& o) const
    {
        return anchorMin == o.anchorMin && anchorMax == o.anchorMax && pivot == o.pivot
            && anchoredPosition == o.anchoredPosition && sizeDelta == o.sizeDelta;
    }
};

} // namespace norvash
