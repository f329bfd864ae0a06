#pragma once

#include "engine/core/Log.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace norvash {

// A platform library opened at run time rather than at the program's start, for libraries the
// first frame does not need (libcurl and its TLS tree, libnotify and GLib's object system):
// the dynamic loader then loads and relocates them only when, and where, they are wanted.
// A library once opened stays open for the life of the process, so the functions taken from
// it never dangle.
class SharedLibrary {
public:
    // Opens the first of names that the loader finds (each a file name the loader searches for,
    // or a path). On failure returns a library that is not open, with the loader's reason.
    static SharedLibrary Open(const std::vector<std::string>& names);

    bool IsOpen() const { return handle_ != nullptr; }
    // Why the library could not be opened, or which functions it lacks; empty when neither.
    const std::string& Error() const { return error_; }

    // Sets fn to the library's function of that name. A missing function leaves fn null and is
    // named in Error(), so that a library of the wrong version is refused as a whole.
    template <class Fn> void Bind(Fn*& fn, const char* name) { fn = reinterpret_cast<Fn*>(Find(name)); }

private:
    void* Find(const char* name);

    void* handle_ = nullptr;
    std::string error_;
};

// The table of a library's functions, built by a loader at the first use and then handed out
// for the life of the process: every table built is kept (an instance is meant never to be
// freed), so that none dangles however late it is used.
//
// Thread-safe: the loader runs once, outside the lock, and callers that come meanwhile wait
// for it. Reset (other names to try, in a test) makes the next use load again; a load begun
// before it does not overwrite what comes after.
template <class Api> class OnDemandLibrary {
public:
    // Builds the table, or gives null with the reason in error.
    using Loader = std::function<const Api*(std::string& error)>;

    // A failed load is logged as failureLine followed by the reason, unless failureLine is
    // empty (the caller then reports it itself).
    OnDemandLibrary(Loader load, std::string failureLine = {})
        : load_(std::move(load))
        , failureLine_(std::move(failureLine))
    { }

    // The table, loading it first if need be; null when it cannot be loaded, *error then
    // saying why. A failed load is not tried again until Reset.
    const Api* Get(std::string* error = nullptr)
    {
        std::unique_lock lock(mutex_);
        while (!done_ && loading_)
            settled_.wait(lock);
        if (done_) {
            if (error)
                *error = error_;
            return api_;
        }
        loading_ = true;
        const unsigned generation = generation_;
        const Loader load = load_;
        lock.unlock();
        std::string reason;
        const Api* api = load(reason);
        if (!api && !failureLine_.empty())
            Log::Error(failureLine_ + reason);
        lock.lock();
        if (api)
            tables_.push_back(api);
        if (generation == generation_) {
            api_ = api;
            error_ = reason;
            done_ = true;
        }
        loading_ = false;
        settled_.notify_all();
        if (error)
            *error = reason;
        return api;
    }
    // The table if a load has given one, without waiting or loading; null otherwise.
    const Api* IfReady()
    {
        std::lock_guard lock(mutex_);
        return done_ ? api_ : nullptr;
    }
    // Whether a load has ended, with or without the table.
    bool Settled()
    {
        std::lock_guard lock(mutex_);
        return done_;
    }
    void Reset(Loader load)
    {
        std::lock_guard lock(mutex_);
        load_ = std::move(load);
        done_ = false;
        api_ = nullptr;
        error_.clear();
        ++generation_;
    }

private:
    std::mutex mutex_;
    std::condition_variable settled_;
    Loader load_;
    const std::string failureLine_;
    bool loading_ = false;
    bool done_ = false;
    const Api* api_ = nullptr;
    std::string error_;
    unsigned generation_ = 0;
    std::vector<const Api*> tables_;
};

} // namespace norvash
