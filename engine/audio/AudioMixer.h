#pragma once

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioFormat.h"
#include "engine/audio/AudioOptions.h"
#include "engine/audio/SampleRing.h"
#include "engine/audio/WavWriter.h"
#include "engine/loop/FramePlatform.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace norvash {

// The audio service: one mix of every playing AudioSource, made on the frame thread at the start
// of each frame (a FrameService).
//
// With a sound device, each frame tops up a lock-free ring to a little ahead of what the device
// has played, and the device's thread drains it; the frame thread never waits on the device,
// and a frame that comes late costs a gap of silence, never a stall. Headless, or when no device
// opens, the mix advances with the game clock instead: each frame mixes exactly the samples the
// game clock moved on by, so IsPlaying and positions behave the same in tests as on a desktop.
// In both cases the mix can also go to a WAV file.
//
// Start also sets up the Microphone (its device, or the WAV file that stands in for it).
class AudioMixer final : public FrameService {
public:
    ~AudioMixer() override;

    // Starts (or restarts) the service, which owns the backend from then on. A null backend
    // means headless, and so does options.headless. False, with a reason, when a file named by
    // the options cannot be used.
    static bool Start(const AudioOptions& options, std::unique_ptr<AudioBackend> backend, std::string* error = nullptr);
    // Stops the service: the device closes, the WAV file is finished and the microphone ends
    // and forgets its device and file.
    static void Stop();
    static AudioMixer* Instance() { return instance_.get(); }
    // The running service, or a headless one without output started now.
    static AudioMixer& Ensure();

    AudioFormat Format() const { return format_; }
    bool HasDevice() const { return ring_ != nullptr; }
    // Samples (per channel) mixed since the service started.
    int64_t SamplesMixed() const { return mixed_; }

    // Overwrites out with the mix of every playing source at the given rate and channel count,
    // advancing the sources.
    static void MixSources(std::span<float> out, int frequency, int channels);

    void OnFrameStart() override;
    void OnFrameEnd() override;

private:
    AudioMixer() = default;
    bool Open(const AudioOptions& options, std::string* error);
    void MixFrames(int64_t frames);

    AudioFormat format_;
    std::unique_ptr<AudioBackend> backend_;
    std::unique_ptr<SampleRing> ring_; // while the backend's output device is open
    WavWriter wav_;
    int64_t mixed_ = 0;
    double clockOrigin_ = 0; // the game time at which headless mixing began
    std::vector<float> buffer_;

    static inline std::unique_ptr<AudioMixer> instance_;
};

} // namespace norvash
