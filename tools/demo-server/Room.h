#pragma once

#include <cstdint>

namespace norvash::demo {

// Which of the demo's rooms a game server is, and where the rest of the demo lies, so that its
// sessions can send a player there: the other room (a reconnect message) and the help page on
// the asset server (a url message). A port of 0 means there is none: the menu then offers no
// way there.
struct Room {
    // 1 for the first room (the lobby), 2 for the second.
    int32_t number = 1;
    uint16_t otherRoomPort = 0;
    uint16_t assetPort = 0;
};

} // namespace norvash::demo
