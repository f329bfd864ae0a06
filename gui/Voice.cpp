/*
 * Converts single samples to and from their wire bytes, keeping no state between calls.
 */
#include "gui/Voice.h"

#include <algorithm>
#include <cmath>

namespace norvash {

int8_t Voice::Encode(float sample)
{
    // std::clamp lets NaN through, and casting NaN to an integer is undefined.
    if (!std::isfinite(sample))
        return 0;
    float scaled = std::clamp(sample * 127.0f, -127.0f, 127.0f);
    return static_cast<int8_t>(std::trunc(scaled));
}

float Voice::Decode(int8_t byte)
{
    return static_cast<float>(byte) * 0.007874f;
}

} // namespace norvash
