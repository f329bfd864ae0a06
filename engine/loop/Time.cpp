/*
 * Advances both clocks once per frame; the totals add the double step, not the float deltas, so
 * the deltas' rounding does not build up.
 */
#include "engine/loop/Time.h"

namespace norvash {

void Time::BeginFrame(double unscaledStep)
{
    ++frameCount_;
    unscaledDeltaTime_ = static_cast<float>(unscaledStep);
    deltaTime_ = static_cast<float>(unscaledStep * timeScale_);
    realTime_ += unscaledStep;
    gameTime_ += unscaledStep * timeScale_;
}

void Time::Reset()
{
    gameTime_ = realTime_ = 0;
    deltaTime_ = unscaledDeltaTime_ = 0;
    timeScale_ = 1;
    frameCount_ = 0;
}

} // namespace norvash
