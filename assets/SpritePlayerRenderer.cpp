/*
 * Draws the animation's current frame through a SpriteRenderer. SetSpriteData binds the renderer
 * before it plays the first animation; Update and Play change the time and then end in Show, which
 * writes the sprite and, for some sheets, the mirroring. While the renderer's handle yields null,
 * Show and the setters do nothing.
 */
#include "assets/SpritePlayerRenderer.h"

#include "engine/loop/Time.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/SceneObject.h"

namespace norvash {

void SpritePlayerRenderer::Show()
{
    SpriteRenderer* target = renderer.Get();
    if (!target || !data)
        return;
    bool flip = false;
    const Sprite* sprite = CurrentSprite(flip);
    if (!sprite)
        return;
    // Most frames show the frame already shown; a copy would touch the texture's count.
    if (!(target->sprite == *sprite))
        target->sprite = *sprite;
    if (!data->hasFront)
        target->flipX = flip;
}

void SpritePlayerRenderer::Update()
{
    time += Time::DeltaTime();
    Show();
}

void SpritePlayerRenderer::SetSpriteData(std::shared_ptr<SpriteData> sheet)
{
    if (!renderer)
        renderer = &Object().GetOrAddComponent<SpriteRenderer>();
    // Assigned on each call, so a material that other code put on the renderer is replaced with
    // every new sheet.
    renderer->material = defaultMaterial ? defaultMaterial : Material::Default();
    SpritePlayer::SetSpriteData(std::move(sheet));
}

void SpritePlayerRenderer::Play(std::string_view name)
{
    SpritePlayer::Play(name);
    Show();
}

void SpritePlayerRenderer::SetAlpha(float value)
{
    if (SpriteRenderer* target = renderer.Get())
        target->color.a = value;
}

void SpritePlayerRenderer::FlipX(bool flag)
{
    if (SpriteRenderer* target = renderer.Get())
        target->flipX = flag;
}

void SpritePlayerRenderer::SetOrder(int order)
{
    if (SpriteRenderer* target = renderer.Get())
        target->sortingOrder = order;
}

} // namespace norvash
