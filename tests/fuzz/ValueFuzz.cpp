// Values and maps as the server sends them: decoding reads only inside the payload and ends
// in a value or a protocol error, and a decoded map can be written and shown.
#include "net/InPacket.h"
#include "net/OutPacket.h"
#include "net/ValueMap.h"

#include <cstdint>
#include <exception>
#include <vector>

using namespace norvash;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size = std::min<size_t>(size, 0xFFFF);
    std::vector<uint8_t> frame { 0x2A, 1, uint8_t(size), uint8_t(size >> 8) };
    frame.insert(frame.end(), data, data + size);
    InPacket packet(frame);
    ValueMap map;
    try {
        map.Read(packet);
        while (packet.Available() > 0)
            (void)packet.readValue().ToString();
    } catch (const std::exception&) {
        // End of data and kinds out of place are the protocol's errors: the link's to handle.
    }
    (void)map.ToString();
    OutPacket out(1);
    map.Write(out);
    return 0;
}
