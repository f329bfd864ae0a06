#include "net/InPacket.h"

#include "engine/core/Utf8.h"

#include <cstring>
#include <string>

namespace norvash {

InPacket::InPacket(std::span<const uint8_t> bytes, size_t offset, size_t length)
{
    if (length < 4 || offset > bytes.size() || length > bytes.size() - offset)
        throw EndOfDataError("Frame of " + std::to_string(length) + " bytes at " + std::to_string(offset)
            + " does not fit a buffer of " + std::to_string(bytes.size()));
    auto frame = bytes.subspan(offset, length);
    type = frame[1];
    stream = ByteReader(frame, 4);
}

namespace {

// Whether every byte is below 0x80, eight bytes at a time: the common case of keys and texts.
bool IsAscii(std::span<const uint8_t> bytes)
{
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; i < bytes.size(); ++i)
        if (bytes[i] & 0x80)
            return false;
    return true;
}

} // namespace

std::string InPacket::readString()
{
    size_t length = stream.ReadByte();
    if (length & 0x80)
        length = (length & 0x7F) | (size_t(stream.ReadByte()) << 7);
    auto bytes = stream.ReadUpTo(length);
    const char* chars = reinterpret_cast<const char*>(bytes.data());
    if (IsAscii(bytes))
        return std::string(chars, bytes.size());
    // A string cut inside a character (the writer cuts long strings at a byte count) still
    // reads as text: each malformed sequence becomes U+FFFD.
    return Utf8::MakeValid(std::string_view(chars, bytes.size()));
}

Value InPacket::readValue()
{
    switch (stream.ReadByte()) {
    case 0:
        return stream.ReadInt32();
    case 1:
        return stream.ReadFloat();
    case 2:
        return readString();
    case 20: {
        Value::IntArray a(stream.ReadByte());
        for (auto& v : a)
            v = stream.ReadInt32();
        return a;
    }
    case 21: {
        Value::FloatArray a(stream.ReadByte());
        for (auto& v : a)
            v = stream.ReadFloat();
        return a;
    }
    case 128: {
        if (nesting >= kMaxNesting)
            throw ProtocolError("Maps nested deeper than " + std::to_string(kMaxNesting));
        struct Level {
            int& n;
            explicit Level(int& n)
                : n(++n)
            { }
            ~Level() { --n; }
        } level(nesting);
        ValueMap map;
        map.Read(*this);
        return map;
    }
    default:
        return {};
    }
}

} // namespace norvash
