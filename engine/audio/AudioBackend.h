#pragma once

#include "engine/audio/AudioFormat.h"

#include <optional>

namespace norvash {

class SampleRing;

// What the mixer and the microphone need from the platform's sound devices. A backend (SDL on
// desktop, later Android) implements it; with none, audio runs headless on the game clock.
// The device threads touch nothing but the rings they are given.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Opens the default output device, asking for a format; the device's own thread then reads
    // interleaved floats from the ring, playing silence whenever it runs dry. Returns the format
    // the device plays at, or none (with the reason logged) when no device opens.
    virtual std::optional<AudioFormat> OpenOutput(AudioFormat wanted, SampleRing& ring) = 0;
    virtual void CloseOutput() = 0;

    // Opens the default capture device at a rate with one channel; its thread writes the
    // recorded floats into the ring. False (with the reason logged) when none opens.
    virtual bool OpenCapture(int frequency, SampleRing& ring) = 0;
    virtual void CloseCapture() = 0;
};

} // namespace norvash
