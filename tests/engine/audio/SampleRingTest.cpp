/*
 * Checks a ring of float samples, first its partial writes and reads on one thread, then the order
 * of the samples with one thread writing and another reading.
 */
#include "engine/audio/SampleRing.h"

#include <gtest/gtest.h>

#include <thread>

namespace norvash::test {
namespace {

TEST(SampleRing, TakesWhatFitsAndGivesWhatIsThere)
{
    // All five places can be filled; none is kept free to tell full from empty.
    SampleRing ring(5);
    const float in[] = { 1, 2, 3, 4, 5, 6, 7 };
    EXPECT_EQ(ring.Write(in), 5u);
    EXPECT_EQ(ring.Size(), 5u);
    EXPECT_EQ(ring.Free(), 0u);
    float out[3] = {};
    EXPECT_EQ(ring.Read(out), 3u);
    EXPECT_EQ(out[2], 3);
    // Writing across the end of the buffer and reading it back in order.
    EXPECT_EQ(ring.Write(std::span(in + 5, 2)), 2u);
    float rest[8] = {};
    // 4 and 5 were left from the first write, and 6 and 7 went in behind them.
    EXPECT_EQ(ring.Read(rest), 4u);
    EXPECT_EQ(rest[0], 4);
    EXPECT_EQ(rest[3], 7);
    EXPECT_EQ(ring.Read(rest), 0u);
    ring.Write(in);
    ring.Discard();
    EXPECT_EQ(ring.Size(), 0u);
}

TEST(SampleRing, HandsOverBetweenThreadsInOrder)
{
    // Shares no factor with the chunks of 100 and 64, so the end of the buffer falls at changing
    // places within them.
    SampleRing ring(257);
    // Below 2^24, so a float holds each number exactly and the comparison can be exact.
    constexpr int kCount = 200000;
    std::thread writer([&] {
        float chunk[100];
        int next = 0;
        while (next < kCount) {
            int n = std::min(100, kCount - next);
            for (int i = 0; i < n; ++i)
                chunk[i] = static_cast<float>(next + i);
            size_t done = 0;
            // Write may take only part of the chunk, or nothing when the ring is full, so the rest
            // is offered again until it is in.
            while (done < static_cast<size_t>(n))
                done += ring.Write(std::span<const float>(chunk + done, static_cast<size_t>(n) - done));
            next += n;
        }
    });
    int expected = 0;
    bool inOrder = true;
    float buffer[64];
    while (expected < kCount) {
        size_t n = ring.Read(buffer);
        for (size_t i = 0; i < n; ++i)
            inOrder &= buffer[i] == static_cast<float>(expected++);
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(ring.Size(), 0u);
}

} // namespace
} // namespace norvash::test
