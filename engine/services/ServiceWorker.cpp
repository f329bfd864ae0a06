/*
 * Hands tasks from callers to one detached thread and brings their log lines back. Post queues a
 * task, Run takes it off and runs it with the lock released, and LogFinished writes what it
 * returned. One mutex guards the queue, the lines and both flags, and one condition variable wakes
 * both the worker and Drain.
 */
#include "engine/services/ServiceWorker.h"

#include "engine/loop/FrameLoop.h"

#include <chrono>

namespace norvash {

ServiceWorker& ServiceWorker::Instance()
{
    static ServiceWorker* worker = new ServiceWorker();
    return *worker;
}

void ServiceWorker::Post(Task task)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        if (!started_) {
            // The thread lives as long as the process; at exit it is simply left behind.
            std::thread([this] { Run(); }).detach();
            started_ = true;
        }
    }
    FrameLoop::AddService(this);
    changed_.notify_all();
}

void ServiceWorker::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return !queue_.empty(); });
        Task task = std::move(queue_.front());
        queue_.pop_front();
        // Set under the same lock as the pop, so Drain never takes an empty queue for idle while
        // the last task still runs.
        busy_ = true;
        lock.unlock();
        std::vector<Line> said;
        try {
            said = task();
        } catch (const std::exception& e) {
            said.push_back({ LogLevel::Error, std::string("Device call failed: ") + e.what() });
        } catch (...) {
            said.push_back({ LogLevel::Error, "Device call failed" });
        }
        // The lines are stored in the same locked stretch that clears busy_, so a Drain that wakes
        // finds them ready to log.
        lock.lock();
        busy_ = false;
        for (Line& line : said)
            lines_.push_back(std::move(line));
        changed_.notify_all();
    }
}

bool ServiceWorker::Drain(std::optional<double> seconds)
{
    bool idle = true;
    {
        std::unique_lock lock(mutex_);
        auto isIdle = [&] { return queue_.empty() && !busy_; };
        if (seconds)
            idle = changed_.wait_for(lock, std::chrono::duration<double>(*seconds), isIdle);
        else
            changed_.wait(lock, isIdle);
    }
    LogFinished();
    return idle;
}

void ServiceWorker::LogFinished()
{
    std::vector<Line> lines;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that the logging itself runs unlocked and holds up neither Post nor the
        // worker.
        lines.swap(lines_);
    }
    for (const Line& line : lines) {
        if (line.level == LogLevel::Error)
            Log::Error(line.text);
        else
            Log::Info(line.text);
    }
}

void ServiceWorker::OnFrameStart()
{
    LogFinished();
}

void ServiceWorker::OnFrameEnd()
{
    if (FrameLoop::FixedStep())
        Drain();
}

} // namespace norvash
