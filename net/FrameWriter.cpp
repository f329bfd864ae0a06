/*
 * Checks the size before it touches the buffer, then patches just the two length bytes: a payload
 * of 300 gives 0x2C, 0x01.
 */
#include "net/FrameWriter.h"

#include <string>

namespace norvash {

void FrameWriter::Seal(OutPacket& packet)
{
    size_t payload = packet.GetLength() - OutPacket::kHeaderSize;
    if (payload > kMaxPayload)
        throw ProtocolError("Payload of " + std::to_string(payload) + " bytes exceeds " + std::to_string(kMaxPayload));
    auto& buffer = packet.GetBuffer();
    buffer[2] = static_cast<uint8_t>(payload);
    buffer[3] = static_cast<uint8_t>(payload >> 8);
}

} // namespace norvash
