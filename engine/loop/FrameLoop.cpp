/*
 * Drives the engine one frame at a time on static state. RunFrame measures the step and gives it
 * to Time before anything reads the clocks, then passes control to the platform, services, scene
 * and routines, and sleeps off what is left of the frame. Run and RunFrames repeat it until
 * quitRequested_ is set; the frame in progress still finishes.
 */
#include "engine/loop/FrameLoop.h"

#include "engine/loop/Routine.h"
#include "engine/loop/Time.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace norvash {

namespace {

double SteadyNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

void FrameLoop::AddService(FrameService* service)
{
    if (std::find(services_.begin(), services_.end(), service) == services_.end())
        services_.push_back(service);
}

void FrameLoop::RemoveService(FrameService* service)
{
    std::erase(services_, service);
}

double FrameLoop::Now()
{
    return platform_ ? platform_->Now() : SteadyNow();
}

std::optional<double> FrameLoop::FrameDeadline()
{
    return frameDeadline_;
}

void FrameLoop::RunFrame()
{
    double now = Now();
    // Stays 0 on the first real-time frame, which has no earlier start. After that, starts at
    // 10.00 and 10.02 give 0.02, and a gap of 3 seconds gives 0.25.
    double step = 0;
    if (fixedStep_)
        step = *fixedStep_;
    else if (lastFrameStart_)
        step = std::min(now - *lastFrameStart_, 0.25); // A stall (a debugger, a suspended laptop) is not a leap.
    lastFrameStart_ = now;
    if (!fixedStep_ && targetFrameRate_ > 0)
        frameDeadline_ = now + 1.0 / targetFrameRate_;
    else
        frameDeadline_.reset();
    Time::BeginFrame(step);

    if (platform_ && !platform_->PollEvents())
        quitRequested_ = true;
    // A copy, so that a service may add or remove services (itself too) while it runs.
    servicesRunning_ = services_;
    // Looking each one up again in services_ skips a service that an earlier one removed during
    // this pass; its pointer may already dangle.
    for (FrameService* service : servicesRunning_)
        if (std::find(services_.begin(), services_.end(), service) != services_.end())
            service->OnFrameStart();

    Scene::RunUpdate();
    Routines::ResumeAll();
    Scene::RunLateUpdate();
    Scene::FlushDestroyed();
    Scene::ApplyPendingReload();

    if (platform_)
        platform_->Draw();
    servicesRunning_ = services_;
    for (FrameService* service : servicesRunning_)
        if (std::find(services_.begin(), services_.end(), service) != services_.end())
            service->OnFrameEnd();

    // The frame in which the loop was asked to end has no next frame to keep pace with.
    if (frameDeadline_ && quitRequested_)
        frameDeadline_.reset();
    if (frameDeadline_) {
        // The clock is read again so that only the remainder is slept; a frame that overran gives
        // a negative wait and no sleep.
        double wait = *frameDeadline_ - Now();
        frameDeadline_.reset();
        if (wait > 0) {
            if (platform_)
                platform_->Sleep(wait);
            else
                std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    }
}

void FrameLoop::Run()
{
    while (!quitRequested_)
        RunFrame();
}

void FrameLoop::RunFrames(int n)
{
    for (int i = 0; i < n && !quitRequested_; ++i)
        RunFrame();
}

void FrameLoop::Reset()
{
    // The platform, the services, the target rate and the fixed step are kept.
    Time::Reset();
    quitRequested_ = false;
    lastFrameStart_.reset();
    frameDeadline_.reset();
}

} // namespace norvash
