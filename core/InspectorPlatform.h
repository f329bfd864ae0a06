#pragma once

#include "core/Inspector.h"
#include "engine/loop/FramePlatform.h"

namespace norvash {

// The platform as the frame loop sees it with the inspector: the platform's own (and a script's)
// events, after which the inspector takes what is its own out of the frame's input, before any
// game code runs. The app puts it outermost, in front of every other platform wrapper.
class InspectorPlatform : public FramePlatform {
public:
    explicit InspectorPlatform(FramePlatform& platform)
        : platform_(platform)
    { }
    bool PollEvents() override
    {
        const bool keepRunning = platform_.PollEvents();
        Inspector::TakeInput();
        return keepRunning;
    }
    void Draw() override { platform_.Draw(); }
    double Now() override { return platform_.Now(); }
    void Sleep(double seconds) override { platform_.Sleep(seconds); }

private:
    FramePlatform& platform_;
};

} // namespace norvash
