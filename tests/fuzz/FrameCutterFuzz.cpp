// The frame cutter over any byte stream, received in pieces of any size: every frame it hands
// out lies inside the buffer and has the length its header states.
#include "net/FrameReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace norvash;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FrameReader reader;
    size_t at = 0;
    // The first byte chooses the size of the pieces the stream arrives in.
    const size_t piece = size > 0 ? size_t(data[0]) * 97 + 1 : 1;
    while (at < size) {
        size_t n = reader.Append({ data + at, std::min(piece, size - at) });
        at += n;
        auto result = reader.Cut([](InPacket& packet) {
            if (packet.GetLength() < FrameReader::kHeaderSize || packet.Available() != packet.GetLength() - 4)
                std::abort();
            packet.GetReader().ReadBytes(packet.Available());
        });
        if (result == FrameReader::CutResult::BadMark)
            reader.Clear();
        else if (n == 0)
            std::abort(); // a buffer that takes nothing after a whole cut would stall the link
    }
    return 0;
}
