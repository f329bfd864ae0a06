/*
 * Converts points between a transform's local space and its parent's: ToParent scales, rotates
 * about z and then translates, and FromParent undoes these steps in reverse.
 */
#include "engine/scene/Transform.h"

#include <cmath>
#include <numbers>

namespace norvash {

Vec3 Transform::ToParent(Vec3 p) const
{
    float sx = p.x * localScale.x;
    float sy = p.y * localScale.y;
    if (localRotation == 0)
        return { sx + localPosition.x, sy + localPosition.y, p.z * localScale.z + localPosition.z };
    // With scale 2, rotation 90 and position (10, 0), the point (1, 0) becomes (2, 0), then (0,
    // 2), then (10, 2).
    float rad = localRotation * std::numbers::pi_v<float> / 180.0f;
    float c = std::cos(rad);
    float s = std::sin(rad);
    return { c * sx - s * sy + localPosition.x, s * sx + c * sy + localPosition.y,
        p.z * localScale.z + localPosition.z };
}

Vec3 Transform::FromParent(Vec3 p) const
{
    Vec3 d = p - localPosition;
    float x = d.x;
    float y = d.y;
    if (localRotation != 0) {
        float rad = -localRotation * std::numbers::pi_v<float> / 180.0f;
        float c = std::cos(rad);
        float s = std::sin(rad);
        x = c * d.x - s * d.y;
        y = s * d.x + c * d.y;
    }
    // A zero scale has no inverse, so that axis yields 0 instead of infinity or NaN.
    auto div = [](float v, float s) { return s == 0 ? 0.0f : v / s; };
    return { div(x, localScale.x), div(y, localScale.y), div(d.z, localScale.z) };
}

} // namespace norvash
