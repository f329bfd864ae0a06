#pragma once

#include "engine/input/KeyCode.h"

#include <cstdint>

namespace norvash {

// SDL's key codes (SDL_Keycode) onto ours, through one table at the border.
class SdlKeyMap {
public:
    // KeyCode::None for keys we do not tell apart.
    static KeyCode FromSdl(int32_t sdlKey);
    // SDL's mouse button numbers (1 left, 2 middle, 3 right, 4 and 5 the side buttons...).
    static KeyCode FromSdlMouseButton(int button);
};

} // namespace norvash
