/*
 * Turns the size reported by the object's layout sources into its rectangle's sizeDelta, one axis
 * per call; an unconstrained axis is left alone.
 */
#include "engine/ui/ContentSizeFitter.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/UiGeometry.h"

namespace norvash {

void ContentSizeFitter::SetLayout(Axis axis, const RectF&, const RectF& parent)
{
    FitMode fit = axis == Axis::Horizontal ? horizontalFit : verticalFit;
    if (fit == FitMode::Unconstrained || !HasObject())
        return;
    AxisSizes sizes = LayoutRebuilder::SizesOf(Object(), axis);
    float size = fit == FitMode::MinSize ? sizes.min : sizes.preferred;
    Rect& r = Object().GetRect();
    // With the anchors apart sizeDelta is not the size itself, so the anchors and the parent's
    // size go in too.
    AxisOf(r.sizeDelta, axis) = UiGeometry::SizeDeltaFor(
        size, AxisOf(r.anchorMin, axis), AxisOf(r.anchorMax, axis), AxisOf(parent.Size(), axis));
}

} // namespace norvash
