#include "engine/http/DecodePool.h"

#include <algorithm>
#include <cerrno>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace norvash {

DecodePool::DecodePool(int threads, std::function<void()> onFinished)
    : threadCount_(threads)
    , onFinished_(std::move(onFinished))
{ }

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
    if (threads_.empty())
        for (int i = 0; i < threadCount_; ++i)
            threads_.emplace_back([this] { Work(); });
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

namespace {

// Decoding is never urgent next to drawing: a worker yields its processor to the frame thread
// (and to the rest of the program) whenever they want one, so that a frame's pacing sleep
// does not end late because every processor is busy decoding a batch of large pictures. On
// Linux a thread's nice value is its own (setpriority on its thread id); a worker starts with
// that of the thread that made it, the frame thread, and goes 10 below it.
void LowerOwnPriority()
{
#ifdef __linux__
    const auto self = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        setpriority(PRIO_PROCESS, self, std::min(nice + 10, 19));
#endif
}

} // namespace

void DecodePool::Work()
{
    LowerOwnPriority();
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
