/*
 * Gives names to the type numbers that select a payload's layout. The numbers travel on the link
 * and are stored in recordings, so changing one would make existing recordings decode as another
 * type; gaps are numbers without a name here.
 */
#pragma once

#include <cstdint>

namespace norvash {

// The packet types: the second byte of every frame.
class PacketType {
public:
    static constexpr uint8_t init = 0;
    static constexpr uint8_t gui = 1;
    static constexpr uint8_t alert = 2;
    static constexpr uint8_t clearCache = 3;
    static constexpr uint8_t mic = 4;
    static constexpr uint8_t setObject = 5;
    static constexpr uint8_t notification = 6;
    static constexpr uint8_t objectVolume = 7;
    static constexpr uint8_t pref = 12;
    static constexpr uint8_t key = 13;
    static constexpr uint8_t reconnect = 14;
    static constexpr uint8_t error = 15;
    static constexpr uint8_t setCamera = 28;
    static constexpr uint8_t click = 30;
    static constexpr uint8_t url = 34;
    static constexpr uint8_t time = 40;
};

} // namespace norvash
