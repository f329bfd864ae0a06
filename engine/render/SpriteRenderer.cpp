/*
 * Renderers join the shared list in Awake and leave it when destroyed.
 */
#include "engine/render/SpriteRenderer.h"

#include <algorithm>

namespace norvash {

SpriteRenderer::~SpriteRenderer()
{
    std::erase(all_, this);
}

void SpriteRenderer::Awake()
{
    all_.push_back(this);
}

} // namespace norvash
