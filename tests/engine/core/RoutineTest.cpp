/*
 * Steps the frame loop by a fixed 1/30 s a frame and checks how far coroutines and frame services
 * have come after a known number of frames. A routine started on a component runs at once up to
 * its first wait, and later frames resume it. The routines report through pointers to locals of
 * the test, so those locals must outlive the frames that are run. A routine also ends when its
 * component is destroyed or when it throws, and the tests check that nothing else is lost with it.
 */
#include "engine/loop/Routine.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "engine/scene/Scene.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace norvash {
namespace {

class Host : public Component { };

class RoutineTest : public test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        host = &Scene::CreateObject("host").AddComponent<Host>();
    }
    Host* host = nullptr;
};

Routine WaitThenMark(double seconds, double* markedAt)
{
    co_await WaitSeconds(seconds);
    *markedAt = Time::GameTime();
}

TEST_F(RoutineTest, WaitsInGameSecondsUnderTheTimeScale)
{
    // At half speed a frame adds 1/60 s of game time: 59 frames give about 0.983 s, and frame 60
    // reaches the 1.0 s that is awaited.
    Time::SetTimeScale(0.5f);
    double at = -1;
    host->StartRoutine(WaitThenMark(1.0, &at));
    RunFrames(59);
    EXPECT_EQ(at, -1) << "59 frames of 1/30 s at half speed are less than one game second";
    RunFrames(2);
    EXPECT_NEAR(at, 1.0, 1e-6);
    EXPECT_NEAR(Time::RealTime(), 61 * kStep, 1e-9);
}

TEST_F(RoutineTest, FixedStepAdvancesBothClocksByTheStep)
{
    RunFrames(3);
    EXPECT_DOUBLE_EQ(Time::RealTime(), 3 * kStep);
    EXPECT_DOUBLE_EQ(Time::GameTime(), 3 * kStep);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), static_cast<float>(kStep));
    EXPECT_EQ(Time::FrameCount(), 3);
}

Routine Child(int* steps)
{
    for (int i = 0; i < 3; ++i) {
        ++*steps;
        co_await NextFrame();
    }
}

Routine Parent(int* steps, bool* after)
{
    co_await Child(steps);
    *after = true;
}

TEST_F(RoutineTest, AwaitsAnotherRoutine)
{
    int steps = 0;
    bool after = false;
    host->StartRoutine(Parent(&steps, &after));
    // StartRoutine has already run through the parent into the child, which took its first step;
    // frames 1 and 2 bring the second and third.
    EXPECT_EQ(steps, 1);
    RunFrames(2);
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(after);
    RunFrames(2);
    EXPECT_TRUE(after);
}

Routine WaitFor(RoutineHandle other, bool* done)
{
    co_await other;
    *done = true;
}

TEST_F(RoutineTest, AwaitsARoutineOfAnotherComponentThatStops)
{
    auto& other = Scene::CreateObject("other").AddComponent<Host>();
    double at = -1;
    bool done = false;
    // A wait of 100 s cannot end within these frames, so only the destruction of its component can
    // release the waiter, and the mark stays at -1.
    RoutineHandle waited = other.StartRoutine(WaitThenMark(100, &at));
    host->StartRoutine(WaitFor(waited, &done));
    RunFrames(1);
    EXPECT_FALSE(done);
    other.Object().Destroy();
    RunFrames(2);
    EXPECT_TRUE(waited.Done());
    EXPECT_TRUE(done);
    EXPECT_EQ(at, -1);
}

TEST_F(RoutineTest, StopsWithItsComponent)
{
    double at = -1;
    host->StartRoutine(WaitThenMark(0.1, &at));
    host->Object().Destroy();
    // Ten frames are 0.33 s, past the 0.1 s wait, so a routine still alive would have set the
    // mark.
    RunFrames(10);
    EXPECT_EQ(at, -1);
    EXPECT_EQ(Routines::Count(), 0u);
}

Routine Throws(int* reached)
{
    co_await NextFrame();
    ++*reached;
    throw std::runtime_error("broken asset");
}

TEST_F(RoutineTest, AnExceptionEndsOnlyItsRoutine)
{
    int reached = 0;
    int steps = 0;
    host->StartRoutine(Throws(&reached));
    host->StartRoutine(Child(&steps));
    RunFrames(3);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(Logged("error: Routine ended by an error: broken asset"));
}

} // namespace
} // namespace norvash

namespace norvash {
namespace {

class CountingService : public FrameService {
public:
    int starts = 0;
    bool removeSelf = false;
    void OnFrameStart() override
    {
        ++starts;
        // The removal happens while the loop is calling its services, which is the moment when the
        // following service could be skipped.
        if (removeSelf)
            FrameLoop::RemoveService(this);
    }
};

TEST_F(RoutineTest, AServiceThatRemovesItselfDoesNotCostTheNextOneItsFrame)
{
    CountingService first, second;
    first.removeSelf = true;
    FrameLoop::AddService(&first);
    FrameLoop::AddService(&second);
    RunFrames(2);
    EXPECT_EQ(first.starts, 1);
    EXPECT_EQ(second.starts, 2);
    FrameLoop::RemoveService(&second);
}

} // namespace
} // namespace norvash
