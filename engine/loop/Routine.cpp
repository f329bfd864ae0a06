/*
 * Schedules coroutines through one RoutineRecord per started routine. Start runs a routine up to
 * its first wait, the await_suspend methods write into its record what it waits for, and ResumeAll
 * tests that with Ready and calls Step again. records_ owns the records; owned_, RoutineHandle and
 * a waiting record hold weak pointers, and the promise a raw one. Finish destroys the coroutine
 * frame, which must be suspended at that moment, so stopping a running routine only sets
 * stopRequested and Step finishes it once resume returns.
 */
#include "engine/loop/Routine.h"

#include "engine/core/Log.h"
#include "engine/loop/Time.h"
#include "engine/scene/Component.h"

#include <algorithm>

namespace norvash {

struct RoutineRecord : std::enable_shared_from_this<RoutineRecord> {
    enum class Wait { None, GameTime, RealTime, Frame, Other };

    Routine::Handle handle;
    Handle<Component> owner;
    Wait wait = Wait::None;
    // The time at which the wait ends, on the game or the real-time clock as wait says.
    double until = 0;
    long frame = 0;
    std::weak_ptr<RoutineRecord> other;
    // The frame of the latest Step; -1 matches no frame.
    long lastFrame = -1;
    bool done = false;
    bool running = false;
    bool stopRequested = false;
};

namespace {

// Records leave records_ only once done, so an expired pointer also means that the routine has
// ended.
bool OtherDone(const RoutineRecord& r)
{
    auto other = r.other.lock();
    return !other || other->done;
}

bool Ready(const RoutineRecord& r)
{
    switch (r.wait) {
    case RoutineRecord::Wait::None:
        return true;
    case RoutineRecord::Wait::GameTime:
        return Time::GameTime() >= r.until;
    case RoutineRecord::Wait::RealTime:
        return Time::RealTime() >= r.until;
    case RoutineRecord::Wait::Frame:
        return Time::FrameCount() > r.frame;
    case RoutineRecord::Wait::Other:
        return OtherDone(r);
    }
    return true;
}

} // namespace

std::shared_ptr<RoutineRecord> Routines::RecordOf(Routine::Handle handle)
{
    // The record of a routine that runs is always held by records_.
    RoutineRecord* raw = handle.promise().record;
    return raw ? raw->shared_from_this() : nullptr;
}

std::shared_ptr<RoutineRecord> Routines::StartRecord(Component& owner, Routine::Handle handle)
{
    auto record = std::make_shared<RoutineRecord>();
    record->handle = handle;
    record->owner = Handle<Component>(&owner);
    // Must be set before the first Step, because the awaits inside the routine reach their record
    // through the promise.
    handle.promise().record = record.get();
    records_.push_back(record);
    // The clean-up below runs only when push_back would have to reallocate: 16 entries at capacity
    // 16, 14 of them ended, shrink to 2 and the buffer is kept.
    auto& owned = owned_[&owner];
    // Routines of an owner that lives long end on their own; forget them now and then.
    if (owned.size() >= 16 && owned.size() == owned.capacity())
        std::erase_if(owned, [](const auto& w) {
            auto r = w.lock();
            return !r || r->done;
        });
    owned.push_back(record);
    Step(record);
    return record;
}

RoutineHandle Routines::Start(Component& owner, Routine routine)
{
    // Release takes the coroutine from the Routine, whose destructor would otherwise destroy it. A
    // moved-from Routine yields an empty RoutineHandle, which reports Done.
    Routine::Handle handle = routine.Release();
    if (!handle)
        return {};
    return RoutineHandle(StartRecord(owner, handle));
}

void Routines::Step(const std::shared_ptr<RoutineRecord>& record)
{
    record->lastFrame = Time::FrameCount();
    // Cleared before resuming, since the next await sets it anew during resume.
    record->wait = RoutineRecord::Wait::None;
    record->running = true;
    record->handle.resume();
    record->running = false;
    if (record->handle.done() || record->stopRequested)
        Finish(*record);
}

void Routines::Finish(RoutineRecord& record)
{
    if (record.done)
        return;
    // Set before destroy, which runs the destructors of the routine's locals; if one of them stops
    // this routine again, the call returns at once.
    record.done = true;
    if (record.handle) {
        if (auto error = record.handle.promise().exception) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                Log::Error(std::string("Routine ended by an error: ") + e.what());
            } catch (...) {
                Log::Error("Routine ended by an unknown error");
            }
        }
        record.handle.destroy();
        record.handle = {};
    }
}

void Routines::ResumeAll()
{
    // Routines started while this runs are appended; they have run their first step already
    // and are not resumed again in this frame.
    for (size_t i = 0; i < records_.size(); ++i) {
        // A copy, not a reference: a step may start routines and reallocate records_.
        std::shared_ptr<RoutineRecord> record = records_[i];
        if (record->done)
            continue;
        if (!record->owner) {
            Finish(*record);
            continue;
        }
        // A routine started during Update of frame 7 that awaits WaitSeconds(0) is ready at once,
        // but lastFrame holds it back until frame 8.
        if (record->lastFrame == Time::FrameCount() || !Ready(*record))
            continue;
        Step(record);
    }
    std::erase_if(records_, [](const auto& r) { return r->done; });
}

void Routines::StopOwnedBy(const Component* owner)
{
    auto it = owned_.find(owner);
    if (it == owned_.end())
        return;
    // Moved out first, because Finish runs destructors that may start or stop routines and so
    // change owned_.
    std::vector<std::weak_ptr<RoutineRecord>> owned = std::move(it->second);
    owned_.erase(it);
    for (auto& w : owned) {
        auto r = w.lock();
        if (!r || r->owner.Raw() != owner || r->done)
            continue;
        if (r->running)
            r->stopRequested = true;
        else
            Finish(*r);
    }
}

void Routines::StopAll()
{
    owned_.clear();
    for (auto& r : records_) {
        if (r->running)
            r->stopRequested = true;
        else
            Finish(*r);
    }
    std::erase_if(records_, [](const auto& r) { return r->done; });
}

size_t Routines::Count()
{
    // Ended records stay in records_ until the next sweep, so its size would count too many.
    return static_cast<size_t>(std::count_if(records_.begin(), records_.end(), [](const auto& r) { return !r->done; }));
}

bool Routine::await_suspend(Handle awaiting)
{
    auto parent = Routines::RecordOf(awaiting);
    Component* owner = parent ? parent->owner.Get() : nullptr;
    if (!owner)
        return false;
    // The child's record comes after the parent's in records_, so when ResumeAll ends the child in
    // frame 9, the parent goes on in frame 10. A child that ended by an error looks no different
    // to the parent.
    auto child = Routines::StartRecord(*owner, Release());
    // Returning false resumes the parent at once, without a wait.
    if (child->done)
        return false;
    parent->wait = RoutineRecord::Wait::Other;
    parent->other = child;
    return true;
}

bool RoutineHandle::Done() const
{
    auto record = record_.lock();
    return !record || record->done;
}

void RoutineHandle::Stop()
{
    auto record = record_.lock();
    if (!record || record->done)
        return;
    if (record->running)
        record->stopRequested = true;
    else
        Routines::Finish(*record);
}

void RoutineHandle::await_suspend(Routine::Handle awaiting) const
{
    RoutineRecord* r = awaiting.promise().record;
    r->wait = RoutineRecord::Wait::Other;
    r->other = record_;
}

void WaitSeconds::await_suspend(Routine::Handle awaiting) const
{
    RoutineRecord* r = awaiting.promise().record;
    r->wait = RoutineRecord::Wait::GameTime;
    // With the game clock at 10 and a time scale of 0.5, a wait of 2 ends at 12, about 4 real
    // seconds later.
    r->until = Time::GameTime() + seconds;
}

void WaitRealSeconds::await_suspend(Routine::Handle awaiting) const
{
    RoutineRecord* r = awaiting.promise().record;
    r->wait = RoutineRecord::Wait::RealTime;
    r->until = Time::RealTime() + seconds;
}

void NextFrame::await_suspend(Routine::Handle awaiting) const
{
    RoutineRecord* r = awaiting.promise().record;
    r->wait = RoutineRecord::Wait::Frame;
    r->frame = Time::FrameCount();
}

} // namespace norvash
