#pragma once

namespace norvash {

// The rate and channel count of a stream of interleaved float samples.
struct AudioFormat {
    int frequency = 48000;
    int channels = 2;
};

} // namespace norvash
