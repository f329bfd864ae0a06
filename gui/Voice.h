#pragma once

#include <cstdint>

namespace norvash {

// The form of voice clips on the wire, in both directions: single-channel samples at 8000 Hz,
// one signed byte each. The client records at most 5 s into the microphone's clip and sends
// the recording at the latest 5.2 s after the press.
struct Voice {
    static constexpr int kFrequency = 8000;
    static constexpr double kBufferSeconds = 5;
    static constexpr double kLimitSeconds = 5.2;

    // A recorded sample (-1 to 1) as the byte sent: the sample × 127, truncated toward zero.
    // A sample beyond -1..1 is held at full scale instead of wrapping round to a loud sample of
    // the opposite sign; what is not a finite number is silence.
    static int8_t Encode(float sample);
    // A received byte as a sample: the byte × 0.007874 (slightly below 1/127).
    static float Decode(int8_t byte);
};

} // namespace norvash
