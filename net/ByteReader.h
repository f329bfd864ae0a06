#pragma once

#include "net/EndOfDataError.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace norvash {

// A little-endian reader over a view of bytes it does not own, with a read position. Every
// read advances the position; a read that needs more bytes than are left raises
// EndOfDataError and leaves the position where it was.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> bytes, size_t position = 0)
        : bytes(bytes)
        , position(position)
    { }

    uint8_t ReadByte() { return Take(1)[0]; }
    int8_t ReadSByte() { return static_cast<int8_t>(ReadByte()); }
    uint16_t ReadUInt16()
    {
        const uint8_t* p = Take(2);
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    int16_t ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }
    uint32_t ReadUInt32()
    {
        const uint8_t* p = Take(4);
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }
    float ReadFloat() { return std::bit_cast<float>(ReadUInt32()); }
    // A view of the next n bytes, inside the viewed buffer.
    std::span<const uint8_t> ReadBytes(size_t n) { return { Take(n), n }; }
    // A view of the next n bytes, or of all that are left when fewer remain.
    std::span<const uint8_t> ReadUpTo(size_t n)
    {
        size_t count = n < Available() ? n : Available();
        auto view = bytes.subspan(position, count);
        position += count;
        return view;
    }

    // The next unread byte, for a reader that checks lengths against Available() itself, and
    // the step past n <= Available() bytes it has read there.
    const uint8_t* Here() const { return bytes.data() + position; }
    void Skip(size_t n) { position += n; }

    size_t Position() const { return position; }
    size_t Length() const { return bytes.size(); }
    size_t Available() const { return bytes.size() - position; }
    std::span<const uint8_t> Bytes() const { return bytes; }

private:
    const uint8_t* Take(size_t n)
    {
        if (n > Available())
            ThrowEndOfData(n);
        const uint8_t* p = bytes.data() + position;
        position += n;
        return p;
    }
    [[noreturn]] void ThrowEndOfData(size_t wanted) const;

    std::span<const uint8_t> bytes;
    size_t position = 0;
};

} // namespace norvash
