#include "engine/render/SpriteRenderer.h"

#include <algorithm>

namespace norvash {

SpriteRenderer::SpriteRenderer(const SpriteRenderer& other)
    : Component(other)
    , sprite(other.sprite)
    , flipX(other.flipX)
    , color(other.color)
    , sortingOrder(other.sortingOrder)
    , material(other.material)
    , drawMode(other.drawMode)
    , size(other.size)
{ }

SpriteRenderer::~SpriteRenderer()
{
    if (serial_ != 0)
        std::erase(all_, this);
}

void SpriteRenderer::Awake()
{
    serial_ = nextSerial_++;
    all_.push_back(this);
}

} // namespace norvash
