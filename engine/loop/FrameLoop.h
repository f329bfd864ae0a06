#pragma once

#include "engine/loop/FramePlatform.h"

#include <functional>
#include <optional>
#include <vector>

namespace norvash {

// The frame loop. Each frame, in this order:
//   1. the clocks advance (Time);
//   2. platform events and scripted input into the input state; services' frame start;
//   3. per-frame hooks (Component::Update);
//   4. frame routines resume;
//   5. after-frame hooks (Component::LateUpdate);
//   6. deferred destruction, then a pending scene reload;
//   7. drawing; services' frame end;
//   8. frame pacing: sleep to the target frame rate, never a busy wait (not after the last
//      frame, the one in which the loop was asked to quit).
// In fixed-step mode both clocks advance by exactly the step each frame and the loop does not
// sleep, so a run is the same on every machine.
class FrameLoop {
public:
    static void SetPlatform(FramePlatform* platform) { platform_ = platform; }
    static FramePlatform* Platform() { return platform_; }
    static void AddService(FrameService* service);
    static void RemoveService(FrameService* service);

    static void SetTargetFrameRate(int framesPerSecond) { targetFrameRate_ = framesPerSecond; }
    static int TargetFrameRate() { return targetFrameRate_; }
    static void SetFixedStep(std::optional<double> step) { fixedStep_ = step; }
    static std::optional<double> FixedStep() { return fixedStep_; }

    // Ends the loop after the current frame.
    static void Quit() { quitRequested_ = true; }
    static bool QuitRequested() { return quitRequested_; }

    // The loop's own clock (the platform's, or the steady clock without one), in seconds.
    static double Now();
    // When the frame running now must end to keep the target frame rate, on the loop's clock;
    // nothing in fixed-step mode, without a target rate, or outside a frame.
    static std::optional<double> FrameDeadline();

    // Runs one frame.
    static void RunFrame();
    // Runs frames until Quit.
    static void Run();
    // Runs n frames (or fewer, if the loop is asked to quit).
    static void RunFrames(int n);

    // Back to the state at start-up: clocks at zero, no quit request, no pacing reference.
    static void Reset();

private:
    static inline FramePlatform* platform_ = nullptr;
    static inline std::vector<FrameService*> services_;
    static inline std::vector<FrameService*> servicesRunning_;
    static inline int targetFrameRate_ = 60;
    static inline std::optional<double> fixedStep_;
    static inline bool quitRequested_ = false;
    static inline std::optional<double> lastFrameStart_;
    static inline std::optional<double> frameDeadline_;
};

} // namespace norvash
