/*
 * Resets the engine's static state around each test and records log lines in the fixture. SetUp
 * clears what an earlier test left before it installs the fixed step and the log sink, and the
 * frame helpers then drive FrameLoop by hand.
 */
#include "tests/support/EngineFixture.h"

#include "engine/core/Log.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Routine.h"
#include "engine/loop/Time.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace norvash::test {

void EngineFixture::SetUp()
{
    Scene::Clear();
    Routines::StopAll();
    FrameLoop::Reset();
    FrameLoop::SetPlatform(nullptr);
    FrameLoop::SetFixedStep(kStep);
    Log::SetEnabled(true);
    Log::SetSink([this](LogLevel level, std::string_view line) {
        logLines.push_back((level == LogLevel::Error ? "error: " : "") + std::string(line));
    });
}

void EngineFixture::TearDown()
{
    Scene::Clear();
    Routines::StopAll();
    // The sink from SetUp holds a pointer to this fixture, so it is replaced before the fixture is
    // destroyed.
    Log::SetSink([](LogLevel, std::string_view) {});
    Log::SetEnabled(false);
    FrameLoop::Reset();
}

void EngineFixture::RunFrames(int n)
{
    FrameLoop::RunFrames(n);
}

void EngineFixture::RunSeconds(double seconds)
{
    // The small margin absorbs rounding: thirty steps of 1/30 s may add up to slightly under 1.0,
    // which would otherwise cost a 31st frame.
    double until = Time::GameTime() + seconds - 1e-9;
    while (Time::GameTime() < until && !FrameLoop::QuitRequested())
        FrameLoop::RunFrame();
}

bool EngineFixture::Logged(const std::string& line) const
{
    return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
}

bool EngineFixture::LoggedPrefix(const std::string& prefix) const
{
    // rfind from position 0 can match only at the very start of the line.
    return std::any_of(logLines.begin(), logLines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

} // namespace norvash::test
