#pragma once

#include <memory>

namespace norvash {

// Anything that non-owning handles may point at. Its life token expires when the object is
// freed, and every handle to it then reads as empty instead of dangling.
class Tracked {
public:
    Tracked() = default;
    // A copy is a new thing with a life of its own: it never shares the original's token.
    Tracked(const Tracked&)
        : token_(std::make_shared<char>(0))
    { }
    Tracked& operator=(const Tracked&) { return *this; }
    virtual ~Tracked() = default;

private:
    template <class T> friend class Handle;
    std::shared_ptr<char> token_ = std::make_shared<char>(0);
};

// A non-owning reference to a scene object or a component that can tell when its target is
// gone. Get() is null once the target has been freed (deferred destruction frees it at the end
// of the frame in which it was destroyed).
template <class T> class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) { }
    Handle(T* target)
        : target_(target)
    {
        if (target)
            token_ = static_cast<const Tracked*>(target)->token_;
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other)
        : Handle(other.Get())
    { }

    T* Get() const { return token_.expired() ? nullptr : target_; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { *this = Handle(); }

    // The target's address whether it lives or not, to match what belongs to an object that is
    // being freed.
    T* Raw() const { return target_; }

    friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }

private:
    T* target_ = nullptr;
    std::weak_ptr<char> token_;
};

} // namespace norvash
