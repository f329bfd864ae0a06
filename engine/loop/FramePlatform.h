#pragma once

namespace norvash {

// What the frame loop needs from the platform: events into the input state at the start of a
// frame, drawing at its end, a monotonic clock and a sleep. A backend (SDL on desktop, the
// headless one for tests and servers' scripts, later Android) implements it; with none set the
// loop neither polls nor draws.
class FramePlatform {
public:
    virtual ~FramePlatform() = default;
    // Platform events and scripted input into the input state; false when the user asked to
    // close the application (the loop then ends after this frame).
    virtual bool PollEvents() = 0;
    virtual void Draw() = 0;
    // Seconds on a monotonic clock.
    virtual double Now() = 0;
    virtual void Sleep(double seconds) = 0;
};

// An engine service that lives beside the scene and takes part in every frame (the HTTP
// client's poll, the headless mixer, timed notifications).
class FrameService {
public:
    virtual ~FrameService() = default;
    // After the platform's events, before the per-frame hooks.
    virtual void OnFrameStart() { }
    // After drawing.
    virtual void OnFrameEnd() { }
};

} // namespace norvash
