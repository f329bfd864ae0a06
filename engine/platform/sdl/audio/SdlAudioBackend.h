#pragma once

#include "engine/audio/AudioBackend.h"

#include <cstdint>

namespace norvash {

// The sound devices through SDL2: the default output device plays 32-bit floats from the mixer's
// ring in SDL's audio callback, and the default capture device writes into the microphone's
// ring in its own. SDL's audio subsystem is started on first use and stopped with the backend.
// SDL_AUDIODRIVER chooses the driver as usual.
class SdlAudioBackend final : public AudioBackend {
public:
    SdlAudioBackend() = default;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;
    ~SdlAudioBackend() override;

    std::optional<AudioFormat> OpenOutput(AudioFormat wanted, SampleRing& ring) override;
    void CloseOutput() override;
    bool OpenCapture(int frequency, SampleRing& ring) override;
    void CloseCapture() override;

private:
    bool InitAudio();

    uint32_t output_ = 0;
    uint32_t capture_ = 0;
    bool initialised_ = false;
};

} // namespace norvash
