/*
 * Finds a UI object's rectangle by climbing its parents to the nearest canvas and computing each
 * rectangle inside the one above; nothing is cached, so the cost grows with depth.
 */
#include "engine/ui/UiGeometry.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace norvash {

RectF UiGeometry::CanvasRectOf(const SceneObject& object)
{
    if (const Canvas* canvas = object.GetComponent<Canvas>())
        return canvas->CanvasRect();
    RectF parent = object.Parent() ? CanvasRectOf(*object.Parent()) : RectF {};
    // An object without a rectangle of its own is transparent: its children are placed in its
    // parent's.
    return object.HasRect() ? object.GetRect().Compute(parent) : parent;
}

RectF UiGeometry::ParentRectFor(const SceneObject& child)
{
    return child.Parent() ? CanvasRectOf(*child.Parent()) : RectF {};
}

float UiGeometry::ScaleOf(const SceneObject& object)
{
    const Canvas* canvas = object.GetComponentInParent<Canvas>();
    return canvas ? canvas->Scale() : 1.0f;
}

RectF UiGeometry::PixelRectOf(const SceneObject& object)
{
    return ToPixels(CanvasRectOf(object), ScaleOf(object));
}

} // namespace norvash
