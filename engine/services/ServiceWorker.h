#pragma once

#include "engine/core/Log.h"
#include "engine/loop/FramePlatform.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace norvash {

// Runs the device calls that may block (a D-Bus round trip to the notification service,
// starting the browser) on one thread of its own, in the order they were posted, so that the
// frame thread never waits on them. Nothing they do is reported to the caller: what a task has
// to say comes back as log lines, which the frame thread writes at the start of a frame (the
// log belongs to the frame thread).
//
// In the frame loop's fixed-step mode each frame ends only once every task posted during it has
// run, so tests and scripted runs see the same results on every machine.
class ServiceWorker final : public FrameService {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    // Runs on the worker; returns the lines to log.
    using Task = std::function<std::vector<Line>()>;

    // The one worker, made at first use and never freed, so that no order of destruction at
    // exit can reach it after it is gone. Its thread starts with the first task.
    static ServiceWorker& Instance();

    void Post(Task task);
    // Waits until every task posted so far has run (at most seconds, when given), then logs
    // their lines; true when none is left.
    bool Drain(std::optional<double> seconds = std::nullopt);

    void OnFrameStart() override;
    void OnFrameEnd() override;

private:
    ServiceWorker() = default;
    void Run();
    void LogFinished();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Task> queue_;
    std::vector<Line> lines_;
    bool busy_ = false;
    bool started_ = false;
};

} // namespace norvash
