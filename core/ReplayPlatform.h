#pragma once

#include "core/ReplayTimeline.h"
#include "engine/loop/FramePlatform.h"

namespace norvash {

// The platform as the frame loop sees it during a replay: everything is the real platform's,
// except that drawing, and the frame pacing's sleep, are skipped while a seek runs.
class ReplayPlatform : public FramePlatform {
public:
    explicit ReplayPlatform(FramePlatform& platform)
        : platform_(platform)
    { }
    bool PollEvents() override { return platform_.PollEvents(); }
    void Draw() override
    {
        if (!ReplayTimeline::Seeking())
            platform_.Draw();
    }
    double Now() override { return platform_.Now(); }
    void Sleep(double seconds) override
    {
        if (!ReplayTimeline::Seeking())
            platform_.Sleep(seconds);
    }

private:
    FramePlatform& platform_;
};

} // namespace norvash
