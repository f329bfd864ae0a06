#include "engine/scene/ComponentRegistry.h"

#include "engine/scene/Action.h"

#include <deque>

namespace norvash {

namespace {

struct Registry {
    // A deque keeps the registered types at fixed addresses as more are added.
    std::deque<ComponentType> types;
    std::unordered_map<std::string, ComponentType*> byName;
    std::unordered_map<std::type_index, ComponentType*> byType;
    // By the address of the type's type_info: copying a subtree looks up the kind of every
    // component, and hashing the address is far cheaper than hashing the type's name, which
    // std::type_index does. A type whose type_info has another address (one made in another
    // shared object) is still found through byType.
    RemapTable byAddress;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

const FieldInfo* ComponentType::FindField(std::string_view field) const
{
    for (const auto& f : fields)
        if (f.name == field)
            return &f;
    return nullptr;
}

const MethodInfo* ComponentType::FindMethod(std::string_view method) const
{
    for (const auto& m : methods)
        if (m.name == method)
            return &m;
    return nullptr;
}

std::pair<ComponentType*, bool> ComponentRegistry::Add(std::string name, const std::type_info& type)
{
    Registry& r = TheRegistry();
    if (auto it = r.byType.find(type); it != r.byType.end())
        return { it->second, false };
    ComponentType& t = r.types.emplace_back();
    t.name = name;
    t.type = type;
    r.byName[name] = &t;
    r.byType[type] = &t;
    r.byAddress[&type] = &t;
    return { &t, true };
}

const ComponentType* ComponentRegistry::Find(std::string_view name)
{
    Registry& r = TheRegistry();
    auto it = r.byName.find(std::string(name));
    return it == r.byName.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(const std::type_info& type)
{
    Registry& r = TheRegistry();
    if (auto known = r.byAddress.find(&type); known != r.byAddress.end())
        return static_cast<const ComponentType*>(known->second);
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

void Action::Invoke() const
{
    // Copies, because a call may change this action (a template binding may destroy its owner).
    auto bindings_ = bindings;
    auto listeners = listeners_;
    for (const auto& b : bindings_)
        if (Component* target = b.target.Get(); target && b.method)
            b.method->call(*target);
    for (const auto& l : listeners)
        l();
}

} // namespace norvash
