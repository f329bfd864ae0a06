/*
 * Perspective by similar triangles: offsets from the eye scale by focal length over depth, and
 * ScreenToRay undoes this at depth one.
 */
#include "engine/render/Projection.h"

#include <cmath>

namespace norvash {

float Projection::Focal() const
{
    constexpr float kDegToRad = 3.14159265358979f / 180;
    return screen.y * 0.5f / std::tan(fieldOfView * kDegToRad * 0.5f);
}

Vec3 Projection::WorldToScreen(Vec3 p, float focal) const
{
    float depth = Depth(p);
    float scale = focal / depth;
    return { screen.x * 0.5f + (p.x - eye.x) * scale, screen.y * 0.5f + (p.y - eye.y) * scale, depth };
}

Ray Projection::ScreenToRay(Vec2 s) const
{
    float f = Focal();
    Vec3 d { (s.x - screen.x * 0.5f) / f, (s.y - screen.y * 0.5f) / f, 1 };
    return { eye, d / d.Length() };
}

Vec3 OnPlaneZ0(const Ray& ray)
{
    return ray.origin - ray.direction * ray.origin.z / ray.direction.z;
}

float FieldOfViewFor(float screenHeight, float zoom, float distance)
{
    // 0.03125 is 1/32, half the height at 16 pixels per unit. Height 320, zoom 1 and distance 10
    // give 10 / 10, so 90 degrees.
    float halfHeight = screenHeight * 0.03125f / zoom;
    return 2.0f * std::atan(halfHeight / distance) * 57.29578f;
}

} // namespace norvash
