/*
 * Ties names to member pointers of the two drawing components, so that generic code can reach them
 * by string. RenderCodecs.h is included for the codecs and enum names of the sprite, material and
 * draw mode fields.
 */
#include "engine/render/RenderComponents.h"

#include "engine/render/Camera.h"
#include "engine/render/RenderCodecs.h"
#include "engine/render/SpriteRenderer.h"

namespace norvash {

void RegisterRenderComponents()
{
    ComponentRegistry::Register<Camera>("Camera")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClip", &Camera::nearClip)
        .Method("MakeMain", &Camera::MakeMain);
    ComponentRegistry::Register<SpriteRenderer>("SpriteRenderer")
        .Field("sprite", &SpriteRenderer::sprite)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("color", &SpriteRenderer::color)
        .Field("sortingOrder", &SpriteRenderer::sortingOrder)
        .Field("material", &SpriteRenderer::material)
        .Field("drawMode", &SpriteRenderer::drawMode)
        .Field("size", &SpriteRenderer::size);
}

} // namespace norvash
