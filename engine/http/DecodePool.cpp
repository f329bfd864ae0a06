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
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

void DecodePool::Submit(std::function<void()> work, std::function<void()> done)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({ std::move(work), std::move(done) });
        ++outstanding_;
    }
    wake_.notify_one();
}

void DecodePool::Work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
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
