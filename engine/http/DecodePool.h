#pragma once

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
    // onFinished is called on a worker after each job; the HTTP client wakes its wait with it.
    // The workers start with the first jobs handed over, so a client that has not downloaded
    // anything yet (one starting up) has no threads to make.
    DecodePool(int threads, std::function<void()> onFinished);
    ~DecodePool();
    DecodePool(const DecodePool&) = delete;
    DecodePool& operator=(const DecodePool&) = delete;

    struct Job {
        std::function<void()> work;
        std::function<void()> done;
    };
    // Hands over several jobs under one lock with one wake-up, leaving the vector empty: the
    // frame thread completes transfers in batches and should not wake a worker per job.
    void SubmitAll(std::vector<Job>& jobs);
    // Runs the completions of finished jobs, in the order they finished; returns how many ran.
    size_t Deliver();

private:
    void Work();

    const int threadCount_;
    const std::function<void()> onFinished_;
    std::mutex mutex_;
    std::counting_semaphore<> jobsReady_ { 0 };
    std::deque<Job> queue_;
    std::vector<std::function<void()>> finished_;
    bool stopping_ = false;
    // Made on the frame thread at the first SubmitAll.
    std::vector<std::thread> threads_;
};

} // namespace norvash
