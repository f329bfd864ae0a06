#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

#include <string_view>

namespace norvash {

class SpritePlayerImage;

// Covers the screen with an animation from the built-in resources while the client starts or
// ends, and hides itself when its countdown runs out. The asset loader restarts the countdown
// at 2 seconds whenever an asset is taken, so the screen goes 2 seconds after the last one.
class LoadingScreen : public Component {
public:
    // The player that shows the animation (set in the scene).
    Handle<SpritePlayerImage> fg;
    // Seconds until the screen hides.
    float hide = 0;

    // Shows the built-in sheet name for 10 seconds. A name that is not a built-in sheet, or
    // whose bytes are not a valid sheet, logs an error and leaves the screen as it was.
    void Show(std::string_view name);
    void Hide() { hide = 2; }

    // Keeps the screen above its siblings and counts down.
    void LateUpdate() override;
};

} // namespace norvash
