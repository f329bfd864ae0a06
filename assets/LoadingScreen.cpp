#include "assets/LoadingScreen.h"

#include "assets/SpriteData.h"
#include "assets/SpritePlayerImage.h"
#include "engine/core/Log.h"
#include "engine/loop/Time.h"
#include "engine/scene/Resources.h"
#include "engine/render/Texture.h"
#include "engine/scene/SceneObject.h"

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace norvash {

namespace {

struct Prefetched {
    std::optional<std::vector<uint8_t>> bytes;
    // Null when the picture does not decode or the sheet is cut short: the sheet is then
    // decoded again by Show, which reports what is wrong with it.
    std::shared_ptr<Texture> picture;
};

struct Prefetch {
    std::string name;
    std::future<Prefetched> result;
};

Prefetch& ThePrefetch()
{
    static Prefetch prefetch;
    return prefetch;
}

} // namespace

void LoadingScreen::Prefetch(std::string_view name)
{
    ThePrefetch().name = std::string(name);
    ThePrefetch().result = std::async(std::launch::async, [name = std::string(name)] {
        Prefetched p;
        p.bytes = Resources::ReadBytes(name);
        if (p.bytes) {
            try {
                p.picture = SpriteData::DecodePicture(*p.bytes);
            } catch (const SpriteDataError&) { }
        }
        return p;
    });
}

void LoadingScreen::Show(std::string_view name)
{
    std::optional<std::vector<uint8_t>> bytes;
    std::shared_ptr<Texture> picture;
    if (auto& prefetch = ThePrefetch(); prefetch.result.valid() && prefetch.name == name) {
        Prefetched p = prefetch.result.get();
        bytes = std::move(p.bytes);
        picture = std::move(p.picture);
    } else {
        bytes = Resources::ReadBytes(name);
    }
    if (!bytes) {
        if (Log::IsEnabled())
            Log::Error("Loading screen: no built-in sheet " + std::string(name));
        return;
    }
    std::shared_ptr<SpriteData> sheet;
    try {
        sheet = std::make_shared<SpriteData>(*bytes, SpriteData::Settings::Current(), std::move(picture));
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
        if (SpritePlayerImage* player = fg.Get())
            player->SetSpriteData(nullptr);
    }
}

} // namespace norvash
