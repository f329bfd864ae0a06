/*
 * Copies floats in at most two runs, one up to the end of buffer_ and one from its start. Read and
 * Write load their own index relaxed and the other side's with acquire, then store their own with
 * release, so a float is in place before the index that announces it.
 */
#include "engine/audio/SampleRing.h"

#include <algorithm>

namespace norvash {

// One slot stays empty so that a full ring and an empty one differ (tail + 1 == head is full).
SampleRing::SampleRing(size_t capacity)
    : buffer_(capacity + 1, 0.0f)
{ }

size_t SampleRing::Size() const
{
    size_t head = head_.load(std::memory_order_acquire);
    size_t tail = tail_.load(std::memory_order_acquire);
    // Once tail has wrapped below head, two runs are added: with 9 slots, head 7 and tail 2 give 9
    // - 7 + 2 = 4.
    return tail >= head ? tail - head : buffer_.size() - head + tail;
}

size_t SampleRing::Write(std::span<const float> samples)
{
    size_t tail = tail_.load(std::memory_order_relaxed);
    size_t head = head_.load(std::memory_order_acquire);
    size_t used = tail >= head ? tail - head : buffer_.size() - head + tail;
    size_t n = std::min(samples.size(), Capacity() - used);
    // With 9 slots, tail 7 and n 4, two floats go to slots 7 and 8, two to slots 0 and 1, and tail
    // becomes 11 % 9 = 2.
    size_t first = std::min(n, buffer_.size() - tail);
    std::copy_n(samples.begin(), first, buffer_.begin() + static_cast<std::ptrdiff_t>(tail));
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(first), n - first, buffer_.begin());
    tail_.store((tail + n) % buffer_.size(), std::memory_order_release);
    return n;
}

size_t SampleRing::Read(std::span<float> out)
{
    size_t head = head_.load(std::memory_order_relaxed);
    size_t tail = tail_.load(std::memory_order_acquire);
    size_t ready = tail >= head ? tail - head : buffer_.size() - head + tail;
    size_t n = std::min(out.size(), ready);
    size_t first = std::min(n, buffer_.size() - head);
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(head), first, out.begin());
    std::copy_n(buffer_.begin(), n - first, out.begin() + static_cast<std::ptrdiff_t>(first));
    // Stored after the copies, because the writer may overwrite these slots once it sees the new
    // head.
    head_.store((head + n) % buffer_.size(), std::memory_order_release);
    return n;
}

void SampleRing::Discard()
{
    head_.store(tail_.load(std::memory_order_acquire), std::memory_order_release);
}

} // namespace norvash
