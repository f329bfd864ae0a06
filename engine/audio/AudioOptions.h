#pragma once

#include "engine/audio/AudioFormat.h"

#include <string>

namespace norvash {

// How the audio service runs, from the command line.
struct AudioOptions {
    // No sound device: the mixer advances with the game clock.
    bool headless = false;
    // --audio-out FILE.wav: everything mixed is also written to this file (16-bit PCM).
    std::string outputWav;
    // --mic FILE.wav: the microphone records this file instead of the capture device.
    std::string micWav;
    // The output format asked of the device, and the headless mix's format.
    AudioFormat format;
};

} // namespace norvash
