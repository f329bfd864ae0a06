#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace norvash {

class Component;
class Routines;
struct RoutineRecord;

// A frame routine: a C++20 coroutine that the frame loop resumes once per frame, or after the
// wait it awaits, until it ends. A function becomes one by returning Routine and using
// co_await; nothing runs until the routine is started on a component
// (Component::StartRoutine), which runs it at once up to its first wait.
//
// Inside a routine:
//   co_await WaitSeconds(2);     // seconds of the game clock (scaled by the time scale)
//   co_await WaitRealSeconds(1); // seconds of the real-time clock
//   co_await NextFrame();
//   co_await other;              // a RoutineHandle: until that routine has ended
//   co_await Load(name);         // a Routine: started on the same component, awaited to its end
//
// An exception that escapes a routine ends that routine only and is logged at error level.
// A routine belongs to the component it was started on and is freed, without resuming, when
// that component is freed. Code after a wait must not assume that objects it touched before
// still exist: hold handles and test them.
class Routine {
public:
    struct promise_type {
        RoutineRecord* record = nullptr;
        std::exception_ptr exception;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { }
        void unhandled_exception() { exception = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept
        : handle_(std::exchange(other.handle_, {}))
    { }
    Routine& operator=(Routine&& other) noexcept
    {
        if (this != &other) {
            if (handle_)
                handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine()
    {
        if (handle_)
            handle_.destroy();
    }

    // Awaiting a routine starts it on the awaiting routine's component and waits for its end.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Handle awaiting);
    void await_resume() const noexcept { }

private:
    friend class Routines;
    explicit Routine(Handle handle)
        : handle_(handle)
    { }
    Handle Release() { return std::exchange(handle_, {}); }
    Handle handle_;
};

// Refers to a started routine; it tells whether the routine has ended and can be awaited.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool Done() const;
    void Stop();

    bool await_ready() const noexcept { return Done(); }
    void await_suspend(Routine::Handle awaiting) const;
    void await_resume() const noexcept { }

private:
    friend class Routines;
    explicit RoutineHandle(std::weak_ptr<RoutineRecord> record)
        : record_(std::move(record))
    { }
    std::weak_ptr<RoutineRecord> record_;
};

struct WaitSeconds {
    explicit WaitSeconds(double s) : seconds(s) { }
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle awaiting) const;
    void await_resume() const noexcept { }
};

struct WaitRealSeconds {
    explicit WaitRealSeconds(double s) : seconds(s) { }
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle awaiting) const;
    void await_resume() const noexcept { }
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle awaiting) const;
    void await_resume() const noexcept { }
};

// The scheduler of all running routines.
class Routines {
public:
    static RoutineHandle Start(Component& owner, Routine routine);
    // Resumes every routine whose wait is over; called once per frame by the frame loop.
    static void ResumeAll();
    static void StopOwnedBy(const Component* owner);
    static void StopAll();
    // Routines that have not ended.
    static size_t Count();

private:
    friend class Routine;
    friend class RoutineHandle;
    friend struct WaitSeconds;
    friend struct WaitRealSeconds;
    friend struct NextFrame;
    static std::shared_ptr<RoutineRecord> StartRecord(Component& owner, Routine::Handle handle);
    static void Step(const std::shared_ptr<RoutineRecord>& record);
    static void Finish(RoutineRecord& record);
    static std::shared_ptr<RoutineRecord> RecordOf(Routine::Handle handle);

    static inline std::vector<std::shared_ptr<RoutineRecord>> records_;
    // The routines each component started, so that stopping one component's routines does not
    // walk everybody's.
    static inline std::unordered_map<const Component*, std::vector<std::weak_ptr<RoutineRecord>>> owned_;
};

} // namespace norvash
