#pragma once

#include "net/PacketText.h"

#include <cstdint>
#include <span>
#include <string>

namespace norvash {

// Told of every frame of the link to the game server, in both directions, as the client's
// controller sees them: a received frame before it is handled, a frame to send as it is handed
// to the link (its length field filled in). Frames are whole, header included, and valid only
// during the call.
class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    virtual void OnFrame(PacketDirection direction, std::span<const uint8_t> frame) = 0;
    // The handling of the received frame last told of failed with this error, which ends the
    // link.
    virtual void OnFrameFailed(const std::string& error) = 0;
    // The link reported itself lost (or could not be made).
    virtual void OnLinkLost() = 0;
};

} // namespace norvash
