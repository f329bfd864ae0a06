/*
 * Covers the screen for a limited time: Show decodes a built-in sheet, hands it to the player and
 * activates the object, and LateUpdate counts hide down and deactivates it again.
 */
#include "assets/LoadingScreen.h"

#include "assets/SpriteData.h"
#include "assets/SpritePlayerImage.h"
#include "engine/core/Log.h"
#include "engine/loop/Time.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneObject.h"

namespace norvash {

void LoadingScreen::Show(std::string_view name)
{
    auto bytes = Resources::ReadBytes(name);
    if (!bytes) {
        if (Log::IsEnabled())
            Log::Error("Loading screen: no built-in sheet " + std::string(name));
        return;
    }
    // Decoding into a local first means that a throw leaves the player's sheet, the active state
    // and the countdown untouched.
    std::shared_ptr<SpriteData> sheet;
    try {
        sheet = std::make_shared<SpriteData>(*bytes);
    } catch (const std::exception& e) {
        if (Log::IsEnabled())
            Log::Error("Loading screen: the built-in sheet " + std::string(name) + " does not decode: " + e.what());
        return;
    }
    if (SpritePlayerImage* player = fg.Get())
        player->SetSpriteData(std::move(sheet));
    Object().SetActive(true);
    hide = 10;
}

void LoadingScreen::LateUpdate()
{
    SceneObject& self = Object();
    // Every frame, so that nodes created later under the same parent never cover the screen.
    if (SceneObject* parent = self.Parent())
        self.SetSiblingIndex(static_cast<int>(parent->ChildCount()) - 1);
    hide -= Time::DeltaTime();
    if (hide <= 0) {
        self.SetActive(false);
        // Show decodes its sheet anew on each call, so the old one need not be kept while hidden.
        if (SpritePlayerImage* player = fg.Get())
            player->SetSpriteData(nullptr);
    }
}

} // namespace norvash
