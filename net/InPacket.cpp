#include "net/InPacket.h"

#include <algorithm>
#include <string>

namespace norvash {

namespace {

// Appends bytes as UTF-8, replacing each malformed sequence by U+FFFD, so that a string cut
// inside a character (the writer cuts long strings at a byte count) still reads as text.
void AppendUtf8(std::string& out, std::span<const uint8_t> bytes)
{
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        uint8_t b = bytes[i];
        if (b < 0x80) {
            size_t start = i;
            while (i < n && bytes[i] < 0x80)
                ++i;
            out.append(reinterpret_cast<const char*>(bytes.data() + start), i - start);
            continue;
        }
        size_t len = 0;
        uint32_t cp = 0;
        uint32_t min = 0;
        if ((b & 0xE0) == 0xC0) {
            len = 2, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, cp = b & 0x07, min = 0x10000;
        }
        size_t k = 1;
        if (len)
            for (; k < len && i + k < n && (bytes[i + k] & 0xC0) == 0x80; ++k)
                cp = (cp << 6) | (bytes[i + k] & 0x3F);
        if (len && k == len && cp >= min && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF)) {
            out.append(reinterpret_cast<const char*>(bytes.data() + i), len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            i += len ? k : 1;
        }
    }
}

} // namespace

InPacket::InPacket(std::span<const uint8_t> bytes, size_t offset, size_t length)
{
    if (length < 4 || offset > bytes.size() || length > bytes.size() - offset)
        throw EndOfDataError("Frame of " + std::to_string(length) + " bytes at " + std::to_string(offset)
            + " does not fit a buffer of " + std::to_string(bytes.size()));
    auto frame = bytes.subspan(offset, length);
    type = frame[1];
    stream = ByteReader(frame, 4);
}

std::string InPacket::readString()
{
    size_t length = stream.ReadByte();
    if (length & 0x80)
        length = (length & 0x7F) | (size_t(stream.ReadByte()) << 7);
    auto bytes = stream.ReadUpTo(length);
    const char* chars = reinterpret_cast<const char*>(bytes.data());
    if (std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b < 0x80; }))
        return std::string(chars, bytes.size());
    std::string s;
    s.reserve(bytes.size());
    AppendUtf8(s, bytes);
    return s;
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
