#pragma once

#include "net/ByteReader.h"
#include "net/ValueMap.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace norvash {

// One received packet: a view of one frame (the 4-byte header and the payload) inside the
// buffer of the connection that received it, with its reader placed after the header. It
// copies nothing, so it is valid only while that buffer holds the frame: for the duration of
// the packet handler call that delivers it. Handlers read what they need before they return.
class InPacket {
public:
    // The frame occupies bytes[offset, offset + length). The type is byte 1 of the frame; the
    // mark and the length field are not checked. A frame shorter than its header, or one that
    // does not lie inside bytes, raises EndOfDataError.
    InPacket(std::span<const uint8_t> bytes, size_t offset, size_t length)
    {
        if (length < 4 || offset > bytes.size() || length > bytes.size() - offset)
            ThrowOutside(bytes.size(), offset, length);
        const auto frame = bytes.subspan(offset, length);
        type = frame[1];
        stream = ByteReader(frame, 4);
        readableEnd = bytes.data() + bytes.size();
    }
    explicit InPacket(std::span<const uint8_t> bytes)
        : InPacket(bytes, 0, bytes.size())
    { }

    // Maps nested deeper than this raise ProtocolError: every level of nesting is a level of
    // recursion here and wherever the value is later copied, printed or freed, and one frame
    // could otherwise nest some 16000 levels and overflow the stack.
    static constexpr int kMaxNesting = 64;

    uint8_t GetType() const { return type; }
    // The payload reader: bytes, 16- and 32-bit integers, floats and runs of bytes; also the
    // frame view with its read position and length.
    ByteReader& GetReader() { return stream; }
    // Payload bytes not yet read.
    size_t Available() const { return stream.Available(); }
    // The whole frame length, header included.
    size_t GetLength() const { return stream.Length(); }
    // How many bytes from p (inside the frame) may be read: the frame's and those after it in
    // the buffer it was given. Decoding reads short strings 32 bytes at a time where it can and
    // drops what is past them; what it takes stays within the frame.
    size_t ReadableFrom(const uint8_t* p) const { return size_t(readableEnd - p); }

    // One string: a length prefix of one byte (below 128) or two (low 7 bits with the top bit
    // set, then the rest), then that many UTF-8 bytes; a length beyond the payload takes what
    // is left. Malformed UTF-8 sequences read as U+FFFD.
    std::string readString();
    // The same into a SmallString: no allocation for strings of up to 31 bytes.
    void readString(SmallString& into);
    // One tagged value; an unknown tag reads as an absent value and nothing after it is read.
    // Maps nested more than kMaxNesting deep raise ProtocolError.
    Value readValue();
    // The same into an existing value, which is replaced; decoding writes the value where it
    // will stay, so nothing is moved afterwards. A map read into a value that holds a map
    // reuses that map's block: a handler that keeps one value to decode its messages into
    // allocates nothing for the maps of a stream of them.
    void readValue(Value& into);

private:
    [[noreturn]] static void ThrowOutside(size_t size, size_t offset, size_t length);
    [[noreturn]] static void ThrowTooDeep();
    void ReadStringFully(SmallString& into);
    void ReadValueFully(Value& into);
    // The entries of a map whose tag has been read, one level of nesting deeper.
    void ReadMap(ValueMap& into);

    uint8_t type = 0;
    int nesting = 0;
    ByteReader stream;
    const uint8_t* readableEnd = nullptr;
};

// The common cases inline: a string of up to 31 ASCII bytes, an integer or a float, whole in
// the payload. Everything else (and every error) takes the full reading, from the same place.
[[gnu::always_inline]] inline void InPacket::readString(SmallString& into)
{
    const size_t available = stream.Available();
    if (available > 0) {
        const uint8_t* at = stream.Here();
        const size_t n = at[0];
        if (n < available && n <= SmallString::kInlineCapacity
            && (ReadableFrom(at) > 32 ? into.AssignShortWide(reinterpret_cast<const char*>(at + 1), n)
                                      : into.AssignShort(reinterpret_cast<const char*>(at + 1), n))) {
            stream.Skip(n + 1);
            return;
        }
    }
    ReadStringFully(into);
}

inline void InPacket::ReadMap(ValueMap& into)
{
    if (nesting >= kMaxNesting)
        ThrowTooDeep();
    struct Level {
        int& n;
        explicit Level(int& n)
            : n(++n)
        { }
        ~Level() { --n; }
    } level(nesting);
    into.Read(*this);
}

[[gnu::always_inline]] inline void InPacket::readValue(Value& into)
{
    const size_t available = stream.Available();
    if (into.kind == ValueKind::Map && available >= 1 && stream.Here()[0] == 128) {
        stream.Skip(1);
        into.m.Clear();
        ReadMap(into.m);
        return;
    }
    into.Reset();
    if (available >= 5) {
        const uint8_t* at = stream.Here();
        if (at[0] <= 1) {
            const uint32_t bits
                = uint32_t(at[1]) | (uint32_t(at[2]) << 8) | (uint32_t(at[3]) << 16) | (uint32_t(at[4]) << 24);
            if (at[0] == 0) {
                into.i = static_cast<int32_t>(bits);
                into.kind = ValueKind::Int;
            } else {
                into.f = std::bit_cast<float>(bits);
                into.kind = ValueKind::Float;
            }
            stream.Skip(5);
            return;
        }
    }
    if (available >= 1 && stream.Here()[0] == 2) {
        stream.Skip(1);
        std::construct_at(&into.s);
        into.kind = ValueKind::String;
        readString(into.s);
        return;
    }
    ReadValueFully(into);
}

} // namespace norvash
