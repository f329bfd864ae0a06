#pragma once

#include "net/Endpoint.h"
#include "net/InPacket.h"
#include "net/OutPacket.h"

#include <functional>

namespace norvash {

// What a connection calls for each received packet, on the frame thread: the remote endpoint
// and the packet, both valid only during the call. A call with both null means that the link
// could not be made or has been lost; treat either one null alike.
using PacketHandler = std::function<void(const Endpoint* remote, InPacket* packet)>;

// A link to the game server: anything that packets can be handed to.
class BaseConnection {
public:
    virtual ~BaseConnection() = default;
    // Hands the packet to the link; it leaves when the link's per-frame update sends it.
    virtual void Send(OutPacket packet) = 0;
};

} // namespace norvash
