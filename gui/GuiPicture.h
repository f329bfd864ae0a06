#pragma once

#include "engine/loop/Routine.h"
#include "engine/render/Sprite.h"

#include <optional>
#include <string>
#include <string_view>

namespace norvash {

class Component;
class UIImage;

// The steps that turn a picture name into a sprite, shared by the nodes and the image setter.
// A picture name is a file name ending in ".png", or a sprite sheet name, ":" and a frame
// number; only the asset part (AssetName) is loaded.
class GuiPicture {
public:
    static std::string AssetName(std::string_view name);

    // Starts the asset's load on the controller (on fallback when there is none) and
    // returns it to be awaited. The download belongs to the controller, so that it completes
    // and fills the cache even when the routine that waits for it is stopped with its node.
    static RoutineHandle StartLoad(Component& fallback, std::string asset);

    // The sprite for name once its asset has been loaded. Nothing when the name shows no
    // picture at all (no ".png" and no sheet frame, a sheet that is not in the cache, a frame
    // number that is not a decimal integer or lies outside the sheet): the target is then left
    // alone. An empty sprite when a ".png" picture is not there: the target is cleared.
    static std::optional<Sprite> MakeSprite(std::string_view name);

    // Puts a sprite made by MakeSprite on an image, which is shown only when the sprite holds a
    // picture; true when it does.
    static bool Show(UIImage& image, const Sprite& sprite);

    // Starts a routine on the controller (on fallback when there is none), so that it runs
    // on after the node that started it is gone.
    static RoutineHandle StartOnMain(Component& fallback, Routine routine);

    // The sprite for the log: its texture size and rectangle, or "null".
    static std::string Text(const Sprite& sprite);
};

} // namespace norvash
