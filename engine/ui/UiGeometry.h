#pragma once

#include "engine/core/RectF.h"
#include "engine/core/Vec2.h"

namespace norvash {

class SceneObject;

// Where a UI object is, computed afresh from its rectangle and its parents' up to the canvas.
class UiGeometry {
public:
    // In canvas units, origin at the canvas's bottom-left corner. An object outside any canvas
    // is placed against an empty parent rectangle at the origin.
    static RectF CanvasRectOf(const SceneObject& object);
    // In screen pixels, y growing upward from the bottom edge.
    static RectF PixelRectOf(const SceneObject& object);
    // The scale factor in force on the object's canvas (1 outside any canvas).
    static float ScaleOf(const SceneObject& object);
    // The rectangle an object's children are placed in: its own, or the canvas's for a canvas.
    static RectF ParentRectFor(const SceneObject& child);
    // A rectangle's size from its anchors and size delta inside a parent's rectangle, and the
    // size delta that gives a wanted size along one axis (point anchors: the size itself).
    static float SizeDeltaFor(float wantedSize, float anchorMin, float anchorMax, float parentSize)
    {
        return wantedSize - (anchorMax - anchorMin) * parentSize;
    }
};

// A rectangle in canvas units as screen pixels, at a canvas's scale.
constexpr RectF ToPixels(const RectF& units, float scale)
{
    return { units.x * scale, units.y * scale, units.width * scale, units.height * scale };
}

} // namespace norvash
