#pragma once

#include "net/OutPacket.h"

namespace norvash {

// The send side of the frame format, usable by any peer.
class FrameWriter {
public:
    static constexpr size_t kMaxPayload = 0xFFFF;

    // Fills in the payload length (bytes 2 and 3, little-endian) of a finished packet. A
    // payload longer than the 16-bit length can describe raises ProtocolError and leaves the
    // packet as it was: it must never go out with a cut length.
    static void Seal(OutPacket& packet);
};

} // namespace norvash
