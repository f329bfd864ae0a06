#pragma once

#include "net/InPacket.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>

namespace norvash {

// The receive side of the frame format, usable by any peer: a fixed buffer that received
// bytes are appended to, and the cutting of complete frames out of it.
//
// A frame is the mark 0x2A, the packet type, the payload length L (16 bits, little-endian,
// header not counted) and L payload bytes; frames follow each other with nothing between them.
// The buffer holds 65539 bytes, so that the longest frame the length field can describe always
// fits and no frame is ever refused. Cut() delivers every complete frame as an InPacket that
// views the buffer (nothing is copied), in stream order, and then moves the start of the frame
// still incomplete, if any, to the front of the buffer. Callers receive at most FreeSpace()
// bytes at a time, so the buffer never overflows; after a Cut() that ran to its end, at least
// one byte is always free.
class FrameReader {
public:
    static constexpr uint8_t kMark = 0x2A;
    static constexpr size_t kHeaderSize = 4;
    static constexpr size_t kMaxPayload = 0xFFFF;
    static constexpr size_t kCapacity = kHeaderSize + kMaxPayload;

    enum class CutResult {
        // Every complete frame was delivered (or the callback asked to stop).
        Done,
        // A frame boundary does not hold the mark: the stream is out of step and nothing after
        // that point can be cut. The bytes stay where they are.
        BadMark,
    };

    FrameReader();

    // The free room after the buffered bytes: receive into it, then Commit the count.
    std::span<uint8_t> FreeSpace();
    void Commit(size_t count);
    // Copies as many of bytes as fit and returns how many that was.
    size_t Append(std::span<const uint8_t> bytes);

    // Calls onFrame(InPacket&) for each complete frame, in order. A callback that returns bool
    // stops the cutting by returning false. A frame is consumed before its callback runs, so an
    // exception from the callback loses only that frame.
    template <class F> CutResult Cut(F&& onFrame);

    // Bytes received and not yet cut into frames.
    size_t Buffered() const { return tail - head; }
    // Drops everything buffered.
    void Clear() { head = tail = 0; }

private:
    void Compact();

    std::unique_ptr<uint8_t[]> data;
    size_t head = 0;
    size_t tail = 0;
};

template <class F> FrameReader::CutResult FrameReader::Cut(F&& onFrame)
{
    const std::span<const uint8_t> bytes(data.get(), kCapacity);
    while (tail - head >= kHeaderSize) {
        const uint8_t* h = data.get() + head;
        if (h[0] != kMark)
            return CutResult::BadMark;
        size_t length = kHeaderSize + (size_t(h[2]) | (size_t(h[3]) << 8));
        if (tail - head < length)
            break;
        InPacket packet(bytes, head, length);
        head += length;
        if constexpr (std::same_as<std::invoke_result_t<F&, InPacket&>, bool>) {
            if (!onFrame(packet))
                break;
        } else {
            onFrame(packet);
        }
    }
    Compact();
    return CutResult::Done;
}

} // namespace norvash
