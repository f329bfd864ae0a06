/*
 * Keeps the playing time and the chosen animation, from which CurrentSprite picks a frame;
 * SetSpriteData ends in Play, a virtual call, so a subclass's own Play runs there too.
 */
#include "assets/SpritePlayer.h"

#include "engine/core/Log.h"
#include "engine/loop/Time.h"

namespace norvash {

void SpritePlayer::Update()
{
    time += Time::DeltaTime();
}

void SpritePlayer::SetSpriteData(std::shared_ptr<SpriteData> sheet)
{
    data = std::move(sheet);
    if (!data)
        return;
    const auto& names = data->GetAnimations();
    Play(names.empty() ? std::string_view() : std::string_view(names.front()));
}

void SpritePlayer::Play(std::string_view name)
{
    time = 0;
    if (!data || !data->HasAnimation(name)) {
        animation.reset();
        if (Log::IsEnabled())
            Log::Error("No animation " + std::string(name));
        return;
    }
    // Shares the sheet's reference count but points at the vector inside the sheet, so the entries
    // are not copied.
    animation = std::shared_ptr<const std::vector<uint16_t>>(data, &data->GetAnimation(name));
}

const Sprite* SpritePlayer::CurrentSprite(bool& flip) const
{
    flip = false;
    if (!data || !animation)
        return nullptr;
    const Sprite& sprite = data->GetSprite(*animation, time, flip);
    return sprite ? &sprite : nullptr;
}

} // namespace norvash
