#include "engine/http/DecodePool.h"

namespace norvash {

DecodePool::DecodePool(int threads, std::function<void()> onFinished)
    : onFinished_(std::move(onFinished))
{
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Work(); });
}

DecodePool::~DecodePool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    jobsReady_.release(static_cast<std::ptrdiff_t>(threads_.size()));
    for (auto& t : threads_)
        t.join();
}

void DecodePool::SubmitAll(std::vector<Job>& jobs)
{
    if (jobs.empty())
        return;
    auto count = static_cast<std::ptrdiff_t>(jobs.size());
    {
        std::lock_guard lock(mutex_);
        for (auto& job : jobs)
            queue_.push_back(std::move(job));
    }
    jobs.clear();
    // A semaphore rather than a condition variable: releasing it never blocks the frame
    // thread, where signalling a condition variable can wait for the woken workers to run.
    jobsReady_.release(count);
}

void DecodePool::Work()
{
    for (;;) {
        // One count per queued job, and one per worker when the pool stops.
        jobsReady_.acquire();
        Job job;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // The work catches its own errors (the HTTP client stores them with the request).
        job.work();
        {
            std::lock_guard lock(mutex_);
            finished_.push_back(std::move(job.done));
        }
        if (onFinished_)
            onFinished_();
    }
}

size_t DecodePool::Deliver()
{
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard lock(mutex_);
        ready.swap(finished_);
    }
    for (auto& done : ready)
        done();
    return ready.size();
}

} // namespace norvash
