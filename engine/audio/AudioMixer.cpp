#include "engine/audio/AudioMixer.h"

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Log.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"

#include <algorithm>
#include <cmath>

namespace norvash {

namespace {

// Mixing works in pieces of this many samples, so its buffer never grows with the frame time.
constexpr int64_t kChunkFrames = 2048;
// How far ahead of the device the frame thread keeps the ring: enough to ride out a slow frame
// at the 30 frames per second the client runs at.
constexpr double kDeviceLeadSeconds = 0.1;
// A headless frame that is stalled longer than this (a paused debugger) does not mix the whole
// gap.
constexpr double kMaxHeadlessStepSeconds = 10;
// Room for well over the lead at any rate and channel count the mixer accepts.
constexpr size_t kRingFloats = 1 << 17;

} // namespace

AudioMixer::~AudioMixer()
{
    FrameLoop::RemoveService(this);
    if (ring_)
        backend_->CloseOutput();
    wav_.Close();
}

bool AudioMixer::Start(const AudioOptions& options, std::unique_ptr<AudioBackend> backend, std::string* error)
{
    Stop();
    if (options.headless)
        backend.reset();
    std::unique_ptr<AudioMixer> mixer(new AudioMixer());
    mixer->backend_ = std::move(backend);
    if (!mixer->Open(options, error))
        return false;
    if (!Microphone::Configure(mixer->backend_.get(), options.micWav, error))
        return false;
    FrameLoop::AddService(mixer.get());
    instance_ = std::move(mixer);
    return true;
}

bool AudioMixer::Open(const AudioOptions& options, std::string* error)
{
    format_.frequency = std::clamp(options.format.frequency, 8000, 192000);
    format_.channels = std::clamp(options.format.channels, 1, 2);
    if (backend_) {
        auto ring = std::make_unique<SampleRing>(kRingFloats);
        if (auto got = backend_->OpenOutput(format_, *ring)) {
            if (got->channels >= 1 && got->channels <= 2 && got->frequency >= 8000 && got->frequency <= 192000) {
                format_ = *got;
                ring_ = std::move(ring);
            } else {
                backend_->CloseOutput();
            }
        }
        if (!ring_)
            Log::Info("Audio: no output device, the mix follows the game clock");
    }
    if (!options.outputWav.empty() && !wav_.Open(options.outputWav, format_.frequency, format_.channels, error))
        return false;
    clockOrigin_ = Time::GameTime();
    buffer_.resize(static_cast<size_t>(kChunkFrames * format_.channels));
    return true;
}

void AudioMixer::Stop()
{
    // The microphone lets go of the backend before the service frees it.
    Microphone::Configure(nullptr, {});
    instance_.reset();
}

AudioMixer& AudioMixer::Ensure()
{
    if (!instance_) {
        std::unique_ptr<AudioMixer> mixer(new AudioMixer());
        AudioOptions options;
        mixer->Open(options, nullptr);
        FrameLoop::AddService(mixer.get());
        instance_ = std::move(mixer);
    }
    return *instance_;
}

void AudioMixer::MixSources(std::span<float> out, int frequency, int channels)
{
    std::fill(out.begin(), out.end(), 0.0f);
    for (AudioSource* source : AudioSource::All()) {
        if (!source->IsPlaying())
            continue;
        if (source->HasObject() && !source->IsActiveAndEnabled())
            continue;
        source->MixInto(out, frequency, channels);
    }
}

void AudioMixer::MixFrames(int64_t frames)
{
    while (frames > 0) {
        int64_t n = std::min(frames, kChunkFrames);
        std::span<float> chunk(buffer_.data(), static_cast<size_t>(n * format_.channels));
        MixSources(chunk, format_.frequency, format_.channels);
        if (ring_)
            ring_->Write(chunk);
        wav_.Write(chunk);
        mixed_ += n;
        frames -= n;
    }
}

void AudioMixer::OnFrameStart()
{
    if (ring_) {
        auto lead = static_cast<int64_t>(kDeviceLeadSeconds * format_.frequency);
        auto queued = static_cast<int64_t>(ring_->Size() / static_cast<size_t>(format_.channels));
        auto room = static_cast<int64_t>(ring_->Free() / static_cast<size_t>(format_.channels));
        MixFrames(std::min(lead - queued, room));
        return;
    }
    // The game clock went back (the loop was reset): mixing follows it from here.
    double elapsed = Time::GameTime() - clockOrigin_;
    auto target = static_cast<int64_t>(std::floor(elapsed * format_.frequency + 1e-6));
    if (elapsed < 0 || target < mixed_) {
        clockOrigin_ = Time::GameTime();
        mixed_ = 0;
        return;
    }
    int64_t frames = target - mixed_;
    auto limit = static_cast<int64_t>(kMaxHeadlessStepSeconds * format_.frequency);
    if (frames > limit) {
        mixed_ += frames - limit; // What a stall skipped is not played.
        frames = limit;
    }
    MixFrames(frames);
}

void AudioMixer::OnFrameEnd()
{
    wav_.Flush();
}

} // namespace norvash
