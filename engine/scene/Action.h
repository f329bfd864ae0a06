#pragma once

#include "engine/scene/Handle.h"

#include <functional>
#include <vector>

namespace norvash {

class Component;
struct MethodInfo;

// An event that a template can bind to methods of components (a button's click calling
// MenuNode.OnClickBack, say), and that code can add listeners to. Copying an action copies the
// template bindings, remapped like any reference on a copy, but not the code listeners: those
// belong to the object that added them.
class Action {
public:
    struct Binding {
        Handle<Component> target;
        const MethodInfo* method = nullptr;
    };

    Action() = default;
    Action(const Action& other)
        : bindings(other.bindings)
    { }
    Action& operator=(const Action& other)
    {
        bindings = other.bindings;
        listeners_.clear();
        return *this;
    }

    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    // Calls the bound methods whose targets still exist, then the listeners, in order.
    void Invoke() const;
    bool Empty() const { return bindings.empty() && listeners_.empty(); }

    std::vector<Binding> bindings;

private:
    std::vector<std::function<void()>> listeners_;
};

} // namespace norvash
