/*
 * Turns picture names into sprites in two stages. StartLoad brings the asset in, and after that
 * has been awaited MakeSprite builds the sprite from what the loader holds and Show puts it on an
 * image. MakeSprite starts no load itself, so calling it too early finds no picture.
 */
#include "gui/GuiPicture.h"

#include "assets/AssetName.h"
#include "assets/Loader.h"
#include "assets/SpriteData.h"
#include "engine/ui/UIImage.h"
#include "gui/GuiController.h"
#include "net/ValueMap.h"

#include <charconv>

namespace norvash {

std::string GuiPicture::AssetName(std::string_view name)
{
    // Inside this class the plain name AssetName means this method, so the type that splits names
    // needs its namespace.
    return std::string(norvash::AssetName::Split(name).asset);
}

RoutineHandle GuiPicture::StartLoad(Component& fallback, std::string asset)
{
    return StartOnMain(fallback, Loader::Load(std::move(asset)));
}

RoutineHandle GuiPicture::StartOnMain(Component& fallback, Routine routine)
{
    Component& owner = GuiController::current ? GuiController::current->RoutineOwner() : fallback;
    return owner.StartRoutine(std::move(routine));
}

std::optional<Sprite> GuiPicture::MakeSprite(std::string_view name)
{
    // An empty sprite and no sprite differ for the caller: the first makes Show hide the image,
    // the second leaves the image as it was.
    if (name.ends_with(".png")) {
        std::shared_ptr<Texture> texture = Loader::Get(name).GetTexture();
        if (!texture)
            return Sprite();
        // The filter is set on the texture itself, following the antialiasing setting at the time
        // of this call.
        texture->SetFilter(SpriteData::antialiasing ? FilterMode::Bilinear : FilterMode::Point);
        Sprite sprite;
        sprite.texture = texture;
        sprite.rect = { 0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height()) };
        sprite.pivot = { 0.5f, 0.5f };
        return sprite;
    }
    // A name such as "hero:12" splits into the asset "hero" and the frame text "12".
    norvash::AssetName parts = norvash::AssetName::Split(name);
    std::string_view number = parts.frame;
    int frame = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), frame);
    // The whole frame text must be consumed, so "12a" is refused instead of being read as 12.
    if (number.empty() || ec != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    std::shared_ptr<SpriteData> sheet = Loader::Get(parts.asset).GetSpriteData();
    if (!sheet)
        return std::nullopt;
    const Sprite& sprite = sheet->GetSprite(frame);
    if (!sprite)
        return std::nullopt;
    // Returned by value: the copy is made while the local pointer still holds the sheet.
    return sprite;
}

std::string GuiPicture::Text(const Sprite& sprite)
{
    if (!sprite)
        return "null";
    return "Sprite " + Value(sprite.rect.width).ToString() + "x" + Value(sprite.rect.height).ToString() + " of "
        + std::to_string(sprite.texture->Width()) + "x" + std::to_string(sprite.texture->Height());
}

bool GuiPicture::Show(UIImage& image, const Sprite& sprite)
{
    image.sprite = sprite;
    image.enabled = static_cast<bool>(sprite);
    return image.enabled;
}

} // namespace norvash
