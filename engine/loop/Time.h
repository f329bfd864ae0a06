#pragma once

namespace norvash {

// The clocks of the frame loop, read by everything that waits or moves over time. The game
// clock and the frame's time step are scaled by the time scale; the real-time clock and the
// unscaled step are not. All are in seconds and change only at the start of a frame.
class Time {
public:
    static double GameTime() { return gameTime_; }
    static double RealTime() { return realTime_; }
    static float DeltaTime() { return deltaTime_; }
    static float UnscaledDeltaTime() { return unscaledDeltaTime_; }
    static float TimeScale() { return timeScale_; }
    static void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    // Frames begun since start-up; the first frame is 1.
    static long FrameCount() { return frameCount_; }

    // Advances the clocks for a new frame by an unscaled step.
    static void BeginFrame(double unscaledStep);
    // Back to the state at start-up (tests).
    static void Reset();

private:
    static inline double gameTime_ = 0;
    static inline double realTime_ = 0;
    static inline float deltaTime_ = 0;
    static inline float unscaledDeltaTime_ = 0;
    static inline float timeScale_ = 1;
    static inline long frameCount_ = 0;
};

} // namespace norvash
