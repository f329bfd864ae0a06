#pragma once

#include <atomic>
#include <cstddef>
#include <span>
#include <vector>

namespace norvash {

// A fixed-size ring of floats between exactly one writer thread and one reader thread, without
// locks: the frame thread writes mixed output that the device's audio thread reads, and the
// capture thread writes recorded samples that the frame thread reads. Neither side ever waits;
// a full ring takes fewer floats than offered and an empty one gives fewer than asked.
class SampleRing {
public:
    explicit SampleRing(size_t capacity);

    size_t Capacity() const { return buffer_.size() - 1; }
    // Floats ready to read; exact for the reader, a lower bound for the writer.
    size_t Size() const;
    // Room left; exact for the writer, a lower bound for the reader.
    size_t Free() const { return Capacity() - Size(); }

    // Writer side: copies in as many floats as fit and returns how many.
    size_t Write(std::span<const float> samples);
    // Reader side: copies out up to out.size() floats and returns how many.
    size_t Read(std::span<float> out);
    // Reader side: drops everything ready to read.
    void Discard();

private:
    std::vector<float> buffer_;
    std::atomic<size_t> head_ { 0 }; // next float to read; written by the reader only
    std::atomic<size_t> tail_ { 0 }; // next float to write; written by the writer only
};

} // namespace norvash
