#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace norvash {

// Writes interleaved float samples to a RIFF WAVE file as 16-bit PCM. The header's sizes are
// brought up to date on every Flush, so a run that is killed leaves a file that plays up to its
// last flush.
class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    // Creates (or replaces) the file; false with a reason when it cannot be written.
    bool Open(const std::string& path, int frequency, int channels, std::string* error = nullptr);
    bool IsOpen() const { return file_ != nullptr; }
    // Samples outside [-1, 1] are clipped, and NaN is written as silence.
    void Write(std::span<const float> interleaved);
    void Flush();
    void Close();
    // Samples (of every channel) written so far.
    uint64_t SamplesWritten() const { return floatsWritten_ / static_cast<uint64_t>(channels_); }

private:
    std::FILE* file_ = nullptr;
    int channels_ = 1;
    uint64_t floatsWritten_ = 0;
    bool dirty_ = false;
    std::vector<uint8_t> pcm_;
};

} // namespace norvash
