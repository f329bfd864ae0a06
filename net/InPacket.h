#pragma once

#include "net/ByteReader.h"
#include "net/ValueMap.h"

#include <cstdint>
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
    InPacket(std::span<const uint8_t> bytes, size_t offset, size_t length);
    explicit InPacket(std::span<const uint8_t> bytes)
        : InPacket(bytes, 0, bytes.size())
    { }

    // Maps nested deeper than this raise ProtocolError: every level of nesting is a level of
    // recursion here and wherever the value is later copied, printed or freed, and one frame
    // could otherwise nest some 16000 levels and overflow the stack.
    static constexpr int kMaxNesting = 64;

    uint8_t GetType() const { return type; }
    // The payload reader: bytes, 16- and 32-bit integers, floats and runs of bytes.
    ByteReader& GetReader() { return stream; }
    // The frame view with its read position and length (the same object as the reader).
    ByteReader& GetStream() { return stream; }
    // Payload bytes not yet read.
    size_t Available() const { return stream.Available(); }
    // The whole frame length, header included.
    size_t GetLength() const { return stream.Length(); }

    // One string: a length prefix of one byte (below 128) or two (low 7 bits with the top bit
    // set, then the rest), then that many UTF-8 bytes; a length beyond the payload takes what
    // is left. Malformed UTF-8 sequences read as U+FFFD.
    std::string readString();
    // One tagged value; an unknown tag reads as an absent value and nothing after it is read.
    // Maps nested more than kMaxNesting deep raise ProtocolError.
    Value readValue();

private:
    uint8_t type = 0;
    int nesting = 0;
    ByteReader stream;
};

} // namespace norvash
