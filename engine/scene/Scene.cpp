/*
 * Keeps the top-level objects and takes components through waking, per-frame updates and deferred
 * freeing. Objects join through AddRoot or under a live parent; Wake then puts their components on
 * live_, which RunUpdate and RunLateUpdate walk. Destroyed things wait in two queues until
 * FlushDestroyed runs their hooks and frees them. Copying is separate: Clone builds a detached
 * tree, and Instantiate puts it in place. The state is static and nothing here locks it.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/ComponentRegistry.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace norvash {

namespace {

std::map<std::string, Scene::Builder>& Builders()
{
    // Made on first use, so a Register call during another file's static initialization finds a
    // constructed map.
    static std::map<std::string, Scene::Builder> builders;
    return builders;
}

// Keeps each copy with its type, so that Clone can remap fields later without a second registry
// lookup.
struct ClonedComponent {
    Component* copy;
    const ComponentType* type;
};

// Copies the objects and fills the table but remaps nothing. The copy is not live, so AddComponent
// and AdoptChild wake nothing here.
std::unique_ptr<SceneObject> CloneTree(const SceneObject& src, RemapTable& table, std::vector<ClonedComponent>& cloned)
{
    auto copy = std::make_unique<SceneObject>(src.Name());
    copy->SetActive(src.ActiveSelf());
    copy->transform = src.transform;
    if (src.HasRect())
        copy->GetRect() = src.GetRect();
    table[&src] = copy.get();
    // Parts whose destruction is pending are not copied: they would live on in the copy.
    for (const auto& c : src.Components()) {
        if (c->IsDestroying())
            continue;
        const Component& part = *c; // typeid of a plain reference has no side effects to warn of
        const ComponentType* type = ComponentRegistry::Find(typeid(part));
        if (!type)
            throw std::logic_error("cannot copy a component of an unregistered kind on '" + src.Name() + "'");
        Component& added = copy->AddComponent(type->clone(*c));
        // The cast to void gives the address of the complete object, so the key does not depend on
        // which base class the pointer is typed as.
        table[dynamic_cast<const void*>(c.get())] = &added;
        cloned.push_back({ &added, type });
    }
    for (const auto& child : src.Children())
        if (!child->IsDestroyed())
            copy->AdoptChild(CloneTree(*child, table, cloned));
    return copy;
}

} // namespace

// Walks by index because OnDestroy may add components or children; those appended during the walk
// are visited too.
void Scene::RunDestroyHooks(SceneObject& object)
{
    for (size_t i = 0; i < object.Components().size(); ++i)
        Unregister(*object.Components()[i]);
    for (size_t i = 0; i < object.ChildCount(); ++i)
        RunDestroyHooks(*object.Child(i));
}

void Scene::Register(const std::string& name, Builder builder)
{
    Builders()[name] = std::move(builder);
}

// The name is looked up before Clear, so an unknown name throws with the current scene still
// intact.
void Scene::Load(const std::string& name)
{
    auto it = Builders().find(name);
    if (it == Builders().end())
        throw std::invalid_argument("no scene named '" + name + "'");
    Clear();
    activeName_ = name;
    // Reset after the old scene's hooks and before the builder: a Reload asked for by a hook in
    // Clear is dropped, one asked for by the builder stays pending.
    reloadPending_ = false;
    // Runs a copy, since the builder may register its own name again and so replace the stored
    // function while it runs.
    Builder builder = it->second;
    builder();
}

// Only sets a flag, so a component can call this from its own hook without being freed under it.
void Scene::Reload()
{
    reloadPending_ = true;
}

void Scene::ApplyPendingReload()
{
    if (reloadPending_)
        Load(activeName_);
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent)
{
    if (parent)
        return parent->AddChild(std::move(name));
    auto object = std::make_unique<SceneObject>(std::move(name));
    SceneObject& o = *object;
    AddRoot(std::move(object));
    return o;
}

SceneObject* Scene::Find(std::string_view name)
{
    for (const auto& root : roots_)
        if (root->Name() == name && !root->IsDestroyed())
            return root.get();
    return nullptr;
}

// Remapping waits until the whole tree is copied: a field on the first child may point at the
// third, which has no table entry until CloneTree reaches it.
std::unique_ptr<SceneObject> Scene::Clone(const SceneObject& original)
{
    RemapTable table;
    std::vector<ClonedComponent> cloned;
    std::unique_ptr<SceneObject> copy = CloneTree(original, table, cloned);
    for (const auto& [component, type] : cloned)
        for (const auto& field : type->fields)
            field.remap(*component, table);
    return copy;
}

// Clone has already remapped the fields, so Awake sees references into the copy. Under a parent
// that is not live nothing wakes yet.
SceneObject& Scene::Instantiate(const SceneObject& original, SceneObject* parent)
{
    std::unique_ptr<SceneObject> copy = Clone(original);
    SceneObject& c = *copy;
    if (parent)
        parent->AdoptChild(std::move(copy));
    else
        AddRoot(std::move(copy));
    return c;
}

void Scene::AddRoot(std::unique_ptr<SceneObject> object)
{
    SceneObject& o = *object;
    o.parent_ = nullptr;
    o.RefreshActive(true);
    roots_.push_back(std::move(object));
    // An object moved here from a live parent is still live and must not wake twice.
    if (!o.live_)
        Wake(o);
}

// Gives null for an object that is not in roots_. The live_ flag stays set on a taken object,
// which lets it rejoin without waking again.
std::unique_ptr<SceneObject> Scene::TakeRoot(SceneObject& object)
{
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](const auto& r) { return r.get() == &object; });
    if (it == roots_.end())
        return nullptr;
    std::unique_ptr<SceneObject> taken = std::move(*it);
    roots_.erase(it);
    return taken;
}

void Scene::Wake(SceneObject& object)
{
    // Set first, so that whatever a hook adds wakes at once. The loops below then meet it again,
    // and WakeComponent skips it because awake_ is set.
    object.live_ = true;
    // Indexes, not iterators: a waking component may add components or children.
    for (size_t i = 0; i < object.components_.size(); ++i)
        WakeComponent(*object.components_[i]);
    for (size_t i = 0; i < object.children_.size(); ++i)
        Wake(*object.children_[i]);
}

void Scene::WakeComponent(Component& component)
{
    if (component.awake_ || component.destroying_)
        return;
    // Both the flag and the list entry are in place before the hook runs, so a nested wake returns
    // early and Unregister works from inside Awake.
    component.awake_ = true;
    component.liveIndex_ = static_cast<int>(live_.size());
    live_.push_back(&component);
    component.Awake();
}

void Scene::Unregister(Component& component)
{
    if (component.awake_) {
        // Cleared before the hook, so a nested Unregister cannot run OnDestroy twice.
        component.awake_ = false;
        component.OnDestroy();
    }
    // Read after the hook, which may have removed others and changed this index.
    int index = component.liveIndex_;
    if (index < 0)
        return;
    // Fills the gap with the last entry, so order is not kept: removing B from A, B, C, D gives A,
    // D, C, with D's index now 1. If the component is itself last, the final assignment still
    // leaves it at -1.
    Component* last = live_.back();
    live_[index] = last;
    last->liveIndex_ = index;
    live_.pop_back();
    component.liveIndex_ = -1;
}

// Stored as handles, so an entry whose target is freed in some other way reads as null in
// FlushDestroyed.
void Scene::QueueDestroy(SceneObject* object, Component* component)
{
    if (object)
        destroyedObjects_.emplace_back(object);
    if (component)
        destroyedComponents_.emplace_back(component);
}

void Scene::RunUpdate()
{
    // Components woken during the loop start updating in the next frame.
    size_t n = live_.size();
    // The second bound covers updates that shrink the list: with n at 5 and three entries left,
    // the loop ends at 3.
    for (size_t i = 0; i < n && i < live_.size(); ++i)
        if (Component* c = live_[i]; c->IsActiveAndEnabled())
            c->Update();
}

void Scene::RunLateUpdate()
{
    // Counted anew, so components woken during a preceding RunUpdate are included.
    size_t n = live_.size();
    for (size_t i = 0; i < n && i < live_.size(); ++i)
        if (Component* c = live_[i]; c->IsActiveAndEnabled())
            c->LateUpdate();
}

void Scene::FlushDestroyed()
{
    // Destruction hooks may destroy more; repeat until nothing is left.
    while (!destroyedObjects_.empty() || !destroyedComponents_.empty()) {
        // The queues are taken out whole, so hooks append to the members for the next round and
        // not to the lists being walked.
        auto components = std::move(destroyedComponents_);
        auto objects = std::move(destroyedObjects_);
        destroyedComponents_.clear();
        destroyedObjects_.clear();
        for (auto& h : components) {
            Component* c = h.Get();
            if (!c || !c->object_)
                continue;
            // Must come before the erase, which frees the component while live_ would still hold
            // its raw pointer. The list is searched afterwards because the hook may change it.
            Unregister(*c);
            auto& list = c->object_->components_;
            auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
            if (it != list.end()) {
                list.erase(it);
                SceneObject::NoteStructureChange();
            }
        }
        for (auto& h : objects) {
            SceneObject* o = h.Get();
            if (!o)
                continue;
            // Hooks run for the whole subtree while it is still attached, so they can reach
            // parents and siblings; only then is it detached and freed.
            RunDestroyHooks(*o);
            std::unique_ptr<SceneObject> freed = o->Detach();
            freed.reset();
        }
    }
}

void Scene::Clear()
{
    // By index: a hook may create objects, which join the list and get their hooks run too.
    for (size_t i = 0; i < roots_.size(); ++i)
        RunDestroyHooks(*roots_[i]);
    // Free whatever is there.
    auto roots = std::move(roots_);
    // roots_ is emptied before the objects are freed, so destructors that look at it find no
    // half-freed roots.
    roots_.clear();
    roots.clear();
    destroyedObjects_.clear();
    destroyedComponents_.clear();
    live_.clear();
}

} // namespace norvash
