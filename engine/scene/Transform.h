#pragma once

#include "engine/core/Vec3.h"

namespace norvash {

// The placement of a scene object relative to its parent: a position, a rotation about the z
// axis in degrees and a scale. World placement is composed through the parents by SceneObject.
struct Transform {
    Vec3 localPosition;
    float localRotation = 0;
    Vec3 localScale { 1, 1, 1 };

    // Maps a point of this transform's local space into its parent's space.
    Vec3 ToParent(Vec3 p) const;
    // The inverse of ToParent.
    Vec3 FromParent(Vec3 p) const;
};

} // namespace norvash
