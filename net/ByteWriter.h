/*
 * Splits each number into bytes by shifting, lowest byte first, so the result does not depend on
 * the host's byte order. Signed integers and floats go through the unsigned writer of their width
 * with their bits unchanged.
 */
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace norvash {

// A little-endian writer that appends to a growable byte buffer it owns.
class ByteWriter {
public:
    void WriteByte(uint8_t v) { buffer.push_back(v); }
    void WriteSByte(int8_t v) { buffer.push_back(static_cast<uint8_t>(v)); }
    void WriteUInt16(uint16_t v)
    {
        buffer.push_back(static_cast<uint8_t>(v));
        // 0x1234 goes out as 0x34, 0x12.
        buffer.push_back(static_cast<uint8_t>(v >> 8));
    }
    void WriteInt16(int16_t v) { WriteUInt16(static_cast<uint16_t>(v)); }
    void WriteUInt32(uint32_t v)
    {
        uint8_t b[4] = { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) };
        buffer.insert(buffer.end(), b, b + 4);
    }
    void WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }
    void WriteFloat(float v) { WriteUInt32(std::bit_cast<uint32_t>(v)); }
    // The span must not view this writer's own buffer, which may reallocate during the insert.
    void WriteBytes(std::span<const uint8_t> bytes) { buffer.insert(buffer.end(), bytes.begin(), bytes.end()); }

    // Writable so that bytes already written can be patched, as FrameWriter::Seal does with the
    // length.
    std::vector<uint8_t>& Buffer() { return buffer; }
    const std::vector<uint8_t>& Buffer() const { return buffer; }
    size_t Length() const { return buffer.size(); }

private:
    std::vector<uint8_t> buffer;
};

} // namespace norvash
