#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace norvash {

// A few worker threads that decode downloaded pictures and sounds off the frame thread. Work
// runs on a worker; its completion runs on the frame thread when Deliver is called (the HTTP
// client does so once per frame), so no game object is ever touched by a worker.
class DecodePool {
public:
    explicit DecodePool(int threads);
    ~DecodePool();
    DecodePool(const DecodePool&) = delete;
    DecodePool& operator=(const DecodePool&) = delete;

    // Called on a worker after each job; the HTTP client wakes its poll with it.
    void SetOnFinished(std::function<void()> onFinished) { onFinished_ = std::move(onFinished); }

    struct Job {
        std::function<void()> work;
        std::function<void()> done;
    };
    void Submit(std::function<void()> work, std::function<void()> done);
    // Hands over several jobs under one lock with one wake-up, leaving the vector empty: the
    // frame thread completes transfers in batches and should not wake a worker per job.
    void SubmitAll(std::vector<Job>& jobs);
    // Runs the completions of finished jobs, in the order they finished; returns how many ran.
    size_t Deliver();
    // Jobs submitted and not yet delivered.
    size_t Outstanding() const;
    // Waits up to the given seconds for a job to finish; true when one has finished and waits
    // for delivery.
    bool WaitFinished(double seconds);

private:
    void Work();

    mutable std::mutex mutex_;
    std::counting_semaphore<> jobsReady_ { 0 };
    std::condition_variable finishedSignal_;
    std::deque<Job> queue_;
    std::vector<std::function<void()>> finished_;
    std::vector<std::thread> threads_;
    std::function<void()> onFinished_;
    size_t outstanding_ = 0;
    bool stopping_ = false;
};

} // namespace norvash
