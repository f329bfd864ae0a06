/*
 * Connects sample rings to SDL's audio threads: an open call hands SDL the address of a ring, and
 * a callback then moves floats between that ring and the device's buffer until the device is
 * closed. A device id of 0 means closed; each open call closes its own previous device first and
 * starts the audio subsystem if needed. The rings are borrowed, so each must outlive its open
 * device.
 */
#include "engine/platform/sdl/audio/SdlAudioBackend.h"

#include "engine/audio/SampleRing.h"
#include "engine/core/Log.h"

#include <SDL.h>

#include <algorithm>
#include <span>
#include <string>

namespace norvash {

namespace {

// SDL's audio thread: what the ring holds, then silence.
void PlayCallback(void* userdata, Uint8* stream, int length)
{
    auto* ring = static_cast<SampleRing*>(userdata);
    // SDL gives the length in bytes: 8192 bytes are 2048 floats, or 1024 stereo frames.
    std::span<float> out(reinterpret_cast<float*>(stream), static_cast<size_t>(length) / sizeof(float));
    size_t got = ring->Read(out);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), 0.0f);
}

// SDL's capture thread: into the ring; what does not fit is dropped.
void CaptureCallback(void* userdata, Uint8* stream, int length)
{
    auto* ring = static_cast<SampleRing*>(userdata);
    ring->Write(
        std::span<const float>(reinterpret_cast<const float*>(stream), static_cast<size_t>(length) / sizeof(float)));
}

} // namespace

SdlAudioBackend::~SdlAudioBackend()
{
    // The devices close before the subsystem stops; once a close returns, its callback no longer
    // runs and the ring is no longer used.
    CloseOutput();
    CloseCapture();
    if (initialised_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioBackend::InitAudio()
{
    if (initialised_)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Error(std::string("SDL audio did not start: ") + SDL_GetError());
        return false;
    }
    initialised_ = true;
    return true;
}

std::optional<AudioFormat> SdlAudioBackend::OpenOutput(AudioFormat wanted, SampleRing& ring)
{
    CloseOutput();
    if (!InitAudio())
        return std::nullopt;
    SDL_AudioSpec want {};
    want.freq = wanted.frequency;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(wanted.channels);
    // Counted in frames, not bytes: at 48000 Hz, 1024 frames last about 21 ms.
    want.samples = 1024;
    want.callback = PlayCallback;
    want.userdata = &ring;
    SDL_AudioSpec have {};
    // SDL converts the sample format and the channel count; a device's own rate is kept so that
    // the mixer's resampling is the only one.
    output_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (output_ == 0) {
        Log::Error(std::string("No audio output device: ") + SDL_GetError());
        return std::nullopt;
    }
    // SDL opens devices paused; the callback starts running here.
    SDL_PauseAudioDevice(output_, 0);
    // The rate may differ from the wanted one, so the caller has to use the returned format.
    return AudioFormat { have.freq, have.channels };
}

void SdlAudioBackend::CloseOutput()
{
    if (output_ != 0)
        SDL_CloseAudioDevice(output_);
    output_ = 0;
}

bool SdlAudioBackend::OpenCapture(int frequency, SampleRing& ring)
{
    CloseCapture();
    if (!InitAudio())
        return false;
    SDL_AudioSpec want {};
    want.freq = frequency;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = CaptureCallback;
    want.userdata = &ring;
    SDL_AudioSpec have {};
    // With no changes allowed, SDL converts to the requested rate and mono floats, so success
    // alone tells the caller the format.
    capture_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (capture_ == 0) {
        Log::Error(std::string("No audio capture device: ") + SDL_GetError());
        return false;
    }
    SDL_PauseAudioDevice(capture_, 0);
    return true;
}

void SdlAudioBackend::CloseCapture()
{
    if (capture_ != 0)
        SDL_CloseAudioDevice(capture_);
    capture_ = 0;
}

} // namespace norvash
