/*
 * Gives the registry the names by which components and their members are known. The strings have
 * to match what templates write, so renaming one breaks the templates that use it, even though the
 * code still compiles.
 */
#include "assets/AssetComponents.h"

#include "assets/LifeBar.h"
#include "assets/LoadingScreen.h"
#include "assets/SpritePlayer.h"
#include "assets/SpritePlayerImage.h"
#include "assets/SpritePlayerRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/FieldCodec.h"
#include "engine/ui/UIImage.h"

namespace norvash {

void RegisterAssetComponents()
{
    ComponentRegistry::Register<SpritePlayer>("SpritePlayer").Field("time", &SpritePlayer::time);
    // The two derived players name SpritePlayer as their base and add just their own field.
    ComponentRegistry::Register<SpritePlayerImage>("SpritePlayerImage")
        .Inherit<SpritePlayer>()
        .Field("image", &SpritePlayerImage::image);
    ComponentRegistry::Register<SpritePlayerRenderer>("SpritePlayerRenderer")
        .Inherit<SpritePlayer>()
        .Field("renderer", &SpritePlayerRenderer::renderer);
    ComponentRegistry::Register<LoadingScreen>("LoadingScreen")
        .Field("fg", &LoadingScreen::fg)
        .Field("hide", &LoadingScreen::hide)
        .Method("Hide", &LoadingScreen::Hide);
    ComponentRegistry::Register<LifeBar>("LifeBar").Field("bar", &LifeBar::bar).Field("time", &LifeBar::time);
}

} // namespace norvash
