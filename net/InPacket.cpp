/*
 * Decodes the strings and tagged values that the header's inline readers pass on, and raises the
 * errors for bad frames and deep nesting. Those readers consume nothing before passing on, so
 * decoding starts again at the length prefix or the tag. Nested strings and maps go back through
 * readString and ReadMap.
 */
#include "net/InPacket.h"

#include "engine/core/Utf8.h"

#include <memory>
#include <string>

namespace norvash {

void InPacket::ThrowOutside(size_t size, size_t offset, size_t length)
{
    throw EndOfDataError("Frame of " + std::to_string(length) + " bytes at " + std::to_string(offset)
        + " does not fit a buffer of " + std::to_string(size));
}

std::string InPacket::readString()
{
    size_t length = stream.ReadByte();
    // Prefix bytes 0x85 0x01 give 5 | (1 << 7) = 133.
    if (length & 0x80)
        length = (length & 0x7F) | (size_t(stream.ReadByte()) << 7);
    auto bytes = stream.ReadUpTo(length);
    const char* chars = reinterpret_cast<const char*>(bytes.data());
    if (IsAscii(chars, bytes.size()))
        return std::string(chars, bytes.size());
    // A string cut inside a character (the writer cuts long strings at a byte count) still
    // reads as text: each malformed sequence becomes U+FFFD.
    return Utf8::MakeValid(std::string_view(chars, bytes.size()));
}

void InPacket::ReadStringFully(SmallString& into)
{
    size_t length = stream.ReadByte();
    if (length & 0x80)
        length = (length & 0x7F) | (size_t(stream.ReadByte()) << 7);
    auto bytes = stream.ReadUpTo(length);
    const char* chars = reinterpret_cast<const char*>(bytes.data());
    if (into.AssignChecked(chars, bytes.size()))
        return;
    into = Utf8::MakeValid(std::string_view(chars, bytes.size()));
}

Value InPacket::readValue()
{
    Value v;
    readValue(v);
    return v;
}

void InPacket::ThrowTooDeep()
{
    throw ProtocolError("Maps nested deeper than " + std::to_string(kMaxNesting));
}

// Needs into already reset, as readValue leaves it: members are built in place without destroying
// an old one.
void InPacket::ReadValueFully(Value& into)
{
    switch (stream.ReadByte()) {
    case 0:
        into.i = stream.ReadInt32();
        into.kind = ValueKind::Int;
        return;
    case 1:
        into.f = stream.ReadFloat();
        into.kind = ValueKind::Float;
        return;
    case 2:
        into.EmplaceString(SmallString());
        readString(into.s);
        return;
    case 20: {
        // A one-byte count allows at most 255 elements; filling a local array keeps into absent if
        // the payload ends early.
        Value::IntArray a(stream.ReadByte());
        for (auto& v : a)
            v = stream.ReadInt32();
        into = Value(std::move(a));
        return;
    }
    case 21: {
        Value::FloatArray a(stream.ReadByte());
        for (auto& v : a)
            v = stream.ReadFloat();
        into = Value(std::move(a));
        return;
    }
    case 128:
        // The map is constructed and kind set before reading, so that an exception from ReadMap
        // leaves kind matching the live member.
        std::construct_at(&into.m);
        into.kind = ValueKind::Map;
        ReadMap(into.m);
        return;
    // Only the tag is consumed, since an unknown value's length is unknown too.
    default:
        return;
    }
}

} // namespace norvash
