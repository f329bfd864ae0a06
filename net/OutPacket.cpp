/*
 * Builds a packet front to back: the constructor lays down the header and each write appends to
 * the payload. The Value overload picks the content by kind and passes it to the typed overload,
 * or to WriteMap for a map.
 */
#include "net/OutPacket.h"

namespace norvash {

OutPacket::OutPacket(uint8_t type)
{
    stream.WriteByte(kMark);
    stream.WriteByte(type);
    // Holds the place of the length until FrameWriter::Seal fills it in.
    stream.WriteUInt16(0);
}

void OutPacket::writeString(std::string_view s)
{
    size_t n = s.size() < kMaxStringBytes ? s.size() : kMaxStringBytes;
    if (n < 0x80) {
        stream.WriteByte(static_cast<uint8_t>(n));
    } else {
        // A length of 300 goes out as 0xAC, 0x02. The cut at 0x7FFF keeps n >> 7 within one byte.
        stream.WriteByte(static_cast<uint8_t>((n & 0x7F) | 0x80));
        stream.WriteByte(static_cast<uint8_t>(n >> 7));
    }
    stream.WriteBytes({ reinterpret_cast<const uint8_t*>(s.data()), n });
}

void OutPacket::writeValue(const Value& value)
{
    switch (value.Kind()) {
    case ValueKind::Int:
        writeValue(value.As<int32_t>());
        break;
    case ValueKind::Float:
        writeValue(value.As<float>());
        break;
    case ValueKind::String:
        writeValue(value.As<std::string>());
        break;
    case ValueKind::Map:
        WriteMap(value.As<ValueMap>());
        break;
    default:
        break;
    }
}

void OutPacket::WriteMap(const ValueMap& map)
{
    stream.WriteByte(128);
    map.Write(*this);
}

} // namespace norvash
