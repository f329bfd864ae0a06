#pragma once

#include "engine/core/RectF.h"
#include "engine/core/Vec2.h"
#include "engine/render/Texture.h"

#include <memory>

namespace norvash {

// A part of a texture drawn as one picture: a rectangle in texels with its origin at the
// bottom left of the texture, a pivot as a fraction of that rectangle, and how many texels make
// one world unit. A sprite without a texture is "no sprite".
struct Sprite {
    std::shared_ptr<Texture> texture;
    RectF rect;
    Vec2 pivot { 0.5f, 0.5f };
    float pixelsPerUnit = 100;

    explicit operator bool() const { return texture != nullptr; }

    // The whole texture, pivot at the centre.
    static Sprite Whole(std::shared_ptr<Texture> texture, float pixelsPerUnit = 100);

    // Size in world units.
    Vec2 WorldSize() const { return rect.Size() / pixelsPerUnit; }
    // The bounds in world units around the pivot (the pivot at (0, 0)).
    RectF WorldBounds() const
    {
        Vec2 size = WorldSize();
        return { -pivot.x * size.x, -pivot.y * size.y, size.x, size.y };
    }

    bool operator==(const Sprite& o) const
    {
        return texture == o.texture && rect == o.rect && pivot == o.pivot && pixelsPerUnit == o.pixelsPerUnit;
    }
};

} // namespace norvash
