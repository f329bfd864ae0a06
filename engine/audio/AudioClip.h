#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvash {

// A sound held in memory as interleaved 32-bit float samples in [-1, 1], at any rate and with
// any number of channels. A "sample" in lengths and positions is one instant of every channel
// (a frame), so a one-second stereo clip at 48000 Hz has 48000 samples and 96000 floats.
//
// Clips are shared (std::shared_ptr) between the asset cache, the sources that play them and
// the microphone that records into one. Everything touches them on the frame thread only.
class AudioClip {
public:
    // A decoded clip, or why the bytes did not decode.
    struct Result {
        std::shared_ptr<AudioClip> clip;
        std::string error;
        bool Ok() const { return clip != nullptr; }
        explicit operator bool() const { return Ok(); }
    };

    // A silent clip of lengthSamples samples. Channels and frequency below 1 become 1.
    AudioClip(std::string name, int lengthSamples, int channels, int frequency);
    // A clip holding the interleaved samples (their count is cut down to whole samples).
    AudioClip(std::string name, std::vector<float> interleaved, int channels, int frequency);

    static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency);

    // Decoders for bytes from a file or a download. They never throw and never crash on bad
    // input: a file that does not decode gives a Result with an error and no clip.
    static Result DecodeOgg(std::span<const uint8_t> bytes, std::string name = {});
    static Result DecodeMp3(std::span<const uint8_t> bytes, std::string name = {});
    // RIFF WAVE: PCM of 8, 16, 24 or 32 bits, or 32- or 64-bit float.
    static Result DecodeWav(std::span<const uint8_t> bytes, std::string name = {});
    // By the name's ending (".ogg", ".mp3", ".wav", in any case); the clip takes the name.
    static Result Decode(std::string_view name, std::span<const uint8_t> bytes);
    // Reads and decodes a file by its ending.
    static Result Load(const std::string& path);

    const std::string& Name() const { return name_; }
    int Channels() const { return channels_; }
    int Frequency() const { return frequency_; }
    int LengthSamples() const { return static_cast<int>(data_.size() / static_cast<size_t>(channels_)); }
    double LengthSeconds() const { return static_cast<double>(LengthSamples()) / frequency_; }

    // All samples, interleaved.
    std::span<const float> Data() const { return data_; }
    std::span<float> MutableData() { return data_; }
    // Copies interleaved samples in, starting at sample offsetSamples; what does not fit is
    // dropped. Returns the number of floats written.
    size_t SetData(std::span<const float> interleaved, int offsetSamples);
    // Copies interleaved samples out, starting at sample offsetSamples; returns the number of
    // floats copied.
    size_t GetData(std::span<float> interleaved, int offsetSamples) const;

private:
    std::string name_;
    int channels_;
    int frequency_;
    std::vector<float> data_;
};

} // namespace norvash
