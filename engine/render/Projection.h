#pragma once

#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/render/Ray.h"

namespace norvash {

// The pure math of a perspective camera at eye, looking along +z with y up, with a vertical
// field of view in degrees, onto a screen of the given size. Screen points are pixels with y
// measured upward from the bottom edge.
struct Projection {
    Vec3 eye;
    float fieldOfView = 60;
    Vec2 screen { 1080, 1920 };

    // Pixels per world unit at depth one.
    float Focal() const;
    // The depth of p in front of the eye (negative behind it).
    float Depth(Vec3 p) const { return p.z - eye.z; }
    // The screen point of p; z of the result is the depth. Points at or behind the eye have no
    // meaningful screen point (the depth tells).
    Vec3 WorldToScreen(Vec3 p) const { return WorldToScreen(p, Focal()); }
    // The same with Focal() worked out beforehand, for many points under one camera.
    Vec3 WorldToScreen(Vec3 p, float focal) const;
    Ray ScreenToRay(Vec2 screenPoint) const;
};

// The vertical field of view, in degrees, under which the plane `distance` units in front of the
// eye shows 16 * zoom pixels per world unit on a screen screenHeight pixels high. Each step is
// worked out in floats.
float FieldOfViewFor(float screenHeight, float zoom, float distance);

// Where a ray meets the plane z = 0: o - d * o.z / d.z (the ray must not run parallel to it).
Vec3 OnPlaneZ0(const Ray& ray);

} // namespace norvash
