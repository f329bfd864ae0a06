#include "engine/loop/FrameLoop.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace norvash {
namespace {

// A platform on a clock that only moves when asked, recording the loop's sleeps.
class StillClockPlatform : public FramePlatform {
public:
    bool PollEvents() override { return !closeAtNextPoll; }
    void Draw() override { }
    double Now() override { return now; }
    void Sleep(double seconds) override { sleeps.push_back(seconds); }

    bool closeAtNextPoll = false;
    double now = 100.0;
    std::vector<double> sleeps;
};

class FrameLoopPacingTest : public test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        FrameLoop::SetFixedStep(std::nullopt);
        FrameLoop::SetTargetFrameRate(30);
        FrameLoop::SetPlatform(&platform);
    }
    void TearDown() override
    {
        FrameLoop::SetPlatform(nullptr);
        FrameLoop::SetTargetFrameRate(60);
        EngineFixture::TearDown();
    }
    StillClockPlatform platform;
};

TEST_F(FrameLoopPacingTest, SleepsOutEachFrameButNotTheLast)
{
    FrameLoop::RunFrame();
    ASSERT_EQ(platform.sleeps.size(), 1u);
    EXPECT_NEAR(platform.sleeps[0], 1.0 / 30, 1e-9) << "a frame that took no time waits out its 1/30 s";

    // The frame in which the loop is asked to end (by the user closing the window, or by the
    // game) has no next frame to wait for: ending waits for nothing.
    FrameLoop::Quit();
    FrameLoop::RunFrame();
    platform.closeAtNextPoll = true;
    FrameLoop::Reset();
    FrameLoop::SetPlatform(&platform);
    FrameLoop::Run();
    EXPECT_EQ(platform.sleeps.size(), 1u);
}

} // namespace
} // namespace norvash
