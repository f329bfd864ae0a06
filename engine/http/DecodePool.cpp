#include "engine/http/DecodePool.h"

#include <chrono>

namespace norvash {

DecodePool::DecodePool(int threads)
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

void DecodePool::Submit(std::function<void()> work, std::function<void()> done)
{
    std::vector<Job> jobs;
    jobs.push_back({ std::move(work), std::move(done) });
    SubmitAll(jobs);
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
        outstanding_ += jobs.size();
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
        finishedSignal_.notify_all();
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
        outstanding_ -= ready.size();
    }
    for (auto& done : ready)
        done();
    return ready.size();
}

size_t DecodePool::Outstanding() const
{
    std::lock_guard lock(mutex_);
    return outstanding_;
}

bool DecodePool::WaitFinished(double seconds)
{
    std::unique_lock lock(mutex_);
    return finishedSignal_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return !finished_.empty(); });
}

} // namespace norvash
