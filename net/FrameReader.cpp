#include "net/FrameReader.h"

#include <algorithm>
#include <cstring>

namespace norvash {

FrameReader::FrameReader()
    // Zeroed: decoding reads short strings in whole 32-byte moves, past a frame's end too.
    : data(new uint8_t[kCapacity]())
{ }

void FrameReader::Compact()
{
    if (head == 0)
        return;
    if (head != tail)
        std::memmove(data.get(), data.get() + head, tail - head);
    tail -= head;
    head = 0;
}

std::span<uint8_t> FrameReader::FreeSpace()
{
    Compact();
    return { data.get() + tail, kCapacity - tail };
}

void FrameReader::Commit(size_t count)
{
    tail += std::min(count, kCapacity - tail);
}

size_t FrameReader::Append(std::span<const uint8_t> bytes)
{
    auto room = FreeSpace();
    size_t count = std::min(room.size(), bytes.size());
    // An empty span may have no data pointer, which memcpy must not be given even for nothing.
    if (count > 0)
        std::memcpy(room.data(), bytes.data(), count);
    tail += count;
    return count;
}

} // namespace norvash
