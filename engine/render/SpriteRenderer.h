#pragma once

#include "engine/core/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"

#include <vector>

namespace norvash {

enum class SpriteDrawMode { Simple, Tiled };

// Draws a sprite in the world at its object's position, in the plane of its object's z. Lower
// sorting orders are drawn first; equal orders in the order the renderers came to life. The
// object's world position and scale apply; its rotation does not (world sprites stay upright,
// which keeps them on the renderer's fast path).
class SpriteRenderer : public Component {
public:
    Sprite sprite;
    bool flipX = false;
    // Multiplies the texels, alpha included.
    Color color = Color::White();
    int sortingOrder = 0;
    // Shared; never null.
    const Material* material = Material::Default();
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    // Tiled mode: the drawn size in world units, placed around the pivot; the sprite repeats
    // over it from its bottom-left corner, cut at the top and right edges.
    Vec2 size { 1, 1 };

    SpriteRenderer() = default;
    SpriteRenderer(const SpriteRenderer&) = default;
    ~SpriteRenderer() override;
    void Awake() override;

    // The renderers that live in the scene, in creation order.
    static const std::vector<SpriteRenderer*>& All() { return all_; }

private:
    static inline std::vector<SpriteRenderer*> all_;
};

} // namespace norvash
