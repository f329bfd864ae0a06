/*
 * Copies the animation's current frame into a UIImage: SetSpriteData finds or adds that image
 * first, then Update advances the time and Play restarts it, both ending in Show.
 */
#include "assets/SpritePlayerImage.h"

#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIImage.h"

namespace norvash {

void SpritePlayerImage::Show()
{
    UIImage* target = image.Get();
    if (!target || !data)
        return;
    bool flip = false;
    if (const Sprite* sprite = CurrentSprite(flip))
        target->sprite = *sprite;
}

void SpritePlayerImage::Update()
{
    time += Time::DeltaTime();
    Show();
}

void SpritePlayerImage::SetSpriteData(std::shared_ptr<SpriteData> sheet)
{
    if (!image) {
        if (UIImage* found = Object().GetComponent<UIImage>()) {
            image = found;
        } else {
            UIImage& added = Object().AddComponent<UIImage>();
            added.preserveAspect = true;
            image = &added;
        }
    }
    // Comes last, because the base plays the first animation through this class's Play, whose Show
    // needs the image by then.
    SpritePlayer::SetSpriteData(std::move(sheet));
}

void SpritePlayerImage::Play(std::string_view name)
{
    SpritePlayer::Play(name);
    Show();
}

} // namespace norvash
