// Mixing 32 playing sources into one second of 48 kHz stereo, in the pieces the mixer uses,
// beside the simplest program that does the same summing: 32 ready-made buffers at the output's
// rate added up.
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace norvash {
namespace {

constexpr int kSources = 32;
constexpr int kRate = 48000;
constexpr int kChannels = 2;
// In frames, not floats: one second splits into 23 full chunks and a last one of 896 frames.
constexpr int kChunk = 2048;

// Makes two seconds of an interleaved sine. Dividing i by the channel count gives the frame, so in
// stereo samples 6 and 7 both belong to frame 3 and the two channels are equal.
std::shared_ptr<AudioClip> Tone(int frequency, int channels, float hz)
{
    std::vector<float> samples(static_cast<size_t>(frequency * 2 * channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i]
            = 0.1f * std::sin(2 * 3.14159265f * hz * static_cast<float>(i / static_cast<size_t>(channels)) / frequency);
    return std::make_shared<AudioClip>("tone", std::move(samples), channels, frequency);
}

// The buffer must hold kRate * kChannels floats; positions count frames and are scaled by the
// channels, so the second chunk starts at float 4096.
void MixOneSecond(std::vector<float>& out)
{
    for (int done = 0; done < kRate; done += kChunk) {
        int n = std::min(kChunk, kRate - done);
        std::span<float> chunk(out.data() + static_cast<size_t>(done * kChannels), static_cast<size_t>(n * kChannels));
        AudioMixer::MixSources(chunk, kRate, kChannels);
    }
}

// range(0): the clips' rate; range(1): 1 for pitches that vary per source.
void BM_Mix32Sources(benchmark::State& state)
{
    const auto clipRate = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<AudioSource>> sources;
    for (int i = 0; i < kSources; ++i) {
        auto source = std::make_unique<AudioSource>();
        // Even sources are mono and odd ones stereo, with tones from 200 to 820 Hz.
        source->SetClip(Tone(clipRate, 1 + i % 2, 200.0f + 20.0f * static_cast<float>(i)));
        // The clips last two seconds and the benchmark mixes far more, so they must loop for all
        // 32 to keep playing.
        source->loop = true;
        source->volume = 0.8f;
        // Varied pitches run from 0.75 to 1.37 in steps of 0.02, and none of them lands on 1.
        source->pitch = state.range(1) ? 0.75f + 0.02f * static_cast<float>(i) : 1.0f;
        source->Play();
        sources.push_back(std::move(source));
    }
    std::vector<float> out(static_cast<size_t>(kRate * kChannels));
    for (auto _ : state) {
        MixOneSecond(out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // An iteration makes one second of audio, so the iteration rate is also the seconds of audio
    // mixed per second.
    state.counters["audio_s_per_s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// In turn: clips below the output's rate, clips already at it, and the lower rate again with
// varied pitches.
BENCHMARK(BM_Mix32Sources)->Args({ 44100, 0 })->Args({ 48000, 0 })->Args({ 44100, 1 })->Unit(benchmark::kMicrosecond);

// Baseline: the same amount of summing with nothing to resample, convert or track.
void BM_Sum32Buffers(benchmark::State& state)
{
    // Each buffer has the output's length and layout, so one index serves both in the summing
    // loop.
    std::vector<std::vector<float>> buffers;
    for (int i = 0; i < kSources; ++i) {
        std::vector<float> b(static_cast<size_t>(kRate * kChannels));
        for (size_t k = 0; k < b.size(); ++k)
            b[k] = 0.1f * std::sin(static_cast<float>(k) * 0.01f * static_cast<float>(i + 1));
        buffers.push_back(std::move(b));
    }
    std::vector<float> out(static_cast<size_t>(kRate * kChannels));
    const float gain = 0.8f;
    for (auto _ : state) {
        for (int done = 0; done < kRate; done += kChunk) {
            size_t start = static_cast<size_t>(done * kChannels);
            size_t n = static_cast<size_t>(std::min(kChunk, kRate - done) * kChannels);
            // Cleared chunk by chunk because the loop below adds into it; otherwise sums would
            // pile up across iterations.
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(start), n, 0.0f);
            for (const auto& b : buffers)
                for (size_t k = start; k < start + n; ++k)
                    out[k] += gain * b[k];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["audio_s_per_s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Sum32Buffers)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace norvash

BENCHMARK_MAIN();
