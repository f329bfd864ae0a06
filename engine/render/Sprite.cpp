/*
 * Builds the sprite that covers a whole texture, measuring the texture before its pointer is moved
 * into the sprite.
 */
#include "engine/render/Sprite.h"

namespace norvash {

Sprite Sprite::Whole(std::shared_ptr<Texture> texture, float pixelsPerUnit)
{
    Sprite sprite;
    if (texture)
        sprite.rect = { 0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height()) };
    sprite.texture = std::move(texture);
    sprite.pixelsPerUnit = pixelsPerUnit;
    return sprite;
}

} // namespace norvash
