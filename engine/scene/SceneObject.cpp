/*
 * Maintains the object tree: children_ owns downwards, while parent_ is a plain pointer back up.
 * Changes of parent go through Detach and AdoptChild, which keep parent_, the cached active state
 * and the layout notes in step and let Scene wake what joins a live parent. World positions and
 * scales are not cached but computed by walking up parent_. Layout notes share one list, where an
 * object has at most one entry, located by its layoutTouch_.
 */
#include "engine/scene/SceneObject.h"

#include "engine/scene/Scene.h"

#include <algorithm>
#include <cassert>

namespace norvash {

SceneObject::SceneObject(std::string name)
    : name_(std::move(name))
{ }

SceneObject::~SceneObject()
{
    // Children first, so that hooks further down still see their parents.
    children_.clear();
    components_.clear();
    ++freedCount_;
    // The entry is blanked, not erased, since erasing would shift the slots that other objects
    // have stored. layoutTouch_ counts from one: 3 means slot 2, and 0 means no entry.
    if (layoutTouch_ != 0)
        LayoutTouches()[layoutTouch_ - 1].object = nullptr;
}

std::vector<SceneObject::LayoutTouch>& SceneObject::LayoutTouches()
{
    // Never freed, so objects destroyed during static destruction, such as those in Scene's
    // roots_, can still reach the list.
    static auto* touches = new std::vector<LayoutTouch>();
    return *touches;
}

void SceneObject::NoteLayoutTouch(bool structural)
{
    if (structural)
        NoteStructureChange();
    // With no reader nobody would empty the list, so only the structure change above is noted.
    if (layoutReaders_ == 0)
        return;
    std::vector<LayoutTouch>& touches = LayoutTouches();
    if (layoutTouch_ != 0) {
        // A repeated note can only add the structural flag; the rect_ recorded with the first one
        // stays.
        touches[layoutTouch_ - 1].structural |= structural;
        return;
    }
    touches.push_back({ this, rect_, structural });
    // The size after the push is the one-based position, so the first entry gets 1.
    layoutTouch_ = static_cast<uint32_t>(touches.size());
}

// Each call must match a reader added earlier, as the count is lowered without a check.
void SceneObject::RemoveLayoutReader()
{
    if (--layoutReaders_ > 0)
        return;
    // The last reader has gone: its notes go too, and the objects may be noted afresh.
    std::vector<LayoutTouch> dropped;
    // Taking the notes also resets layoutTouch_ in every noted object. Clearing the list alone
    // would leave them with positions past its end.
    TakeLayoutTouches(dropped);
}

// Hands over all notes and starts an empty list that reuses the storage of out. Entries with a
// null object belong to objects freed since they were noted.
void SceneObject::TakeLayoutTouches(std::vector<LayoutTouch>& out)
{
    out.clear();
    out.swap(LayoutTouches());
    for (const LayoutTouch& t : out)
        if (t.object)
            t.object->layoutTouch_ = 0;
}

void SceneObject::SetActive(bool active)
{
    if (activeSelf_ == active)
        return;
    activeSelf_ = active;
    NoteLayoutTouch(true);
    // An object without a parent counts as having an active one.
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

// Children keep their own activeSelf_. A child set active under an inactive parent reads inactive,
// and becomes active again with the parent.
void SceneObject::RefreshActive(bool parentActive)
{
    activeInHierarchy_ = parentActive && activeSelf_;
    for (auto& child : children_)
        child->RefreshActive(activeInHierarchy_);
}

// Destroy marks only the object it is called on, so descendants learn of it by looking up the
// chain.
bool SceneObject::IsDestroyed() const
{
    for (const SceneObject* o = this; o; o = o->parent_)
        if (o->destroyed_)
            return true;
    return false;
}

// The object stays in the tree until FlushDestroyed; a second call queues nothing.
void SceneObject::Destroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    Scene::QueueDestroy(this, nullptr);
}

// Looks at direct children only, and the first match wins, even if it is inactive or waiting to be
// freed.
SceneObject* SceneObject::FindChild(std::string_view name) const
{
    for (const auto& child : children_)
        if (child->name_ == name)
            return child.get();
    return nullptr;
}

// Walks one part at a time: "../Panel//Title" goes to the parent, then Panel, skips the empty part
// and ends at Title. A leading slash is therefore ignored, an empty path gives this object, and
// ".." above the top gives null.
SceneObject* SceneObject::FindPath(std::string_view path)
{
    SceneObject* at = this;
    while (at && !path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view {} : path.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        at = part == ".." ? at->parent_ : at->FindChild(part);
    }
    return at;
}

// Top-level objects are numbered by their place in the scene; one that is in neither list gives
// -1.
int SceneObject::SiblingIndex() const
{
    const auto& siblings = parent_ ? parent_->children_ : Scene::Roots();
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

// Does nothing for top-level objects. Indexes outside the range are clamped to the first or last
// place.
void SceneObject::SetSiblingIndex(int index)
{
    if (!parent_)
        return;
    auto& siblings = parent_->children_;
    int from = SiblingIndex();
    int to = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    if (from < 0 || from == to)
        return;
    parent_->NoteLayoutTouch(true);
    auto moving = std::move(siblings[from]);
    siblings.erase(siblings.begin() + from);
    // The target counts places after the removal: moving A to 2 in A, B, C, D leaves B, C, D and
    // then gives B, C, A, D.
    siblings.insert(siblings.begin() + to, std::move(moving));
}

bool SceneObject::IsAncestorOf(const SceneObject& other) const
{
    for (const SceneObject* o = other.parent_; o; o = o->parent_)
        if (o == this)
            return true;
    return false;
}

// Passes ownership to the caller, so dropping the result frees the object. It gives null when
// neither a parent nor the scene owns it. The live and active flags are left as they were.
std::unique_ptr<SceneObject> SceneObject::Detach()
{
    if (!parent_)
        return Scene::TakeRoot(*this);
    parent_->NoteLayoutTouch(true);
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    assert(it != siblings.end());
    std::unique_ptr<SceneObject> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    return self;
}

void SceneObject::SetParent(SceneObject* parent, Keep keep)
{
    // Moving an object under its own descendant would make a cycle, and the walks up parent_ would
    // never end.
    if (parent == parent_ || parent == this || (parent && IsAncestorOf(*parent)))
        return;
    // Read before Detach, which clears parent_ and with it the old parents' share of these values.
    Vec3 world = WorldPosition();
    Vec3 worldScale = WorldScale();
    std::unique_ptr<SceneObject> self = Detach();
    if (!self) // An object outside the scene with no parent is owned by its builder.
        return;
    if (parent)
        parent->AdoptChild(std::move(self));
    else
        Scene::AddRoot(std::move(self));
    if (keep == Keep::WorldPosition) {
        SetWorldPosition(world);
        Vec3 parentScale = parent_ ? parent_->WorldScale() : Vec3 { 1, 1, 1 };
        // Dividing by the new parent's scale keeps the world scale: 6 under a parent of 2 becomes
        // 3. Under a parent scale of 0 the world value is used as it is.
        auto div = [](float v, float s) { return s == 0 ? v : v / s; };
        transform.localScale
            = { div(worldScale.x, parentScale.x), div(worldScale.y, parentScale.y), div(worldScale.z, parentScale.z) };
    }
}

SceneObject& SceneObject::AddChild(std::string name)
{
    return AdoptChild(std::make_unique<SceneObject>(std::move(name)));
}

SceneObject& SceneObject::AdoptChild(std::unique_ptr<SceneObject> child)
{
    SceneObject& c = *child;
    c.parent_ = this;
    children_.push_back(std::move(child));
    NoteLayoutTouch(true);
    // Refreshed before waking, so Awake sees the right active state. A child that is already live
    // only changes place and is not woken again.
    c.RefreshActive(activeInHierarchy_);
    if (live_ && !c.live_)
        Scene::Wake(c);
    return c;
}

// Sets the flag through the subtree without waking or unregistering any component.
void SceneObject::SetLive(bool live)
{
    live_ = live;
    for (auto& child : children_)
        child->SetLive(live);
}

// Starts with this object's own transform, then applies each parent's in turn up to the top.
Vec3 SceneObject::LocalToWorld(Vec3 local) const
{
    Vec3 p = local;
    for (const SceneObject* o = this; o; o = o->parent_)
        p = o->transform.ToParent(p);
    return p;
}

Vec3 SceneObject::WorldToLocal(Vec3 world) const
{
    // Undo the parents' transforms from the top down, then this object's own.
    std::vector<const SceneObject*> chain;
    for (const SceneObject* o = this; o; o = o->parent_)
        chain.push_back(o);
    Vec3 p = world;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        p = (*it)->transform.FromParent(p);
    return p;
}

// localPosition is already in the parent's space, so the conversion starts at the parent and
// leaves out this object's own transform.
Vec3 SceneObject::WorldPosition() const
{
    return parent_ ? parent_->LocalToWorld(transform.localPosition) : transform.localPosition;
}

void SceneObject::SetWorldPosition(Vec3 position)
{
    transform.localPosition = parent_ ? parent_->WorldToLocal(position) : position;
}

// Multiplies the scales axis by axis up the chain: 2 under a parent of 3 gives 6.
Vec3 SceneObject::WorldScale() const
{
    Vec3 s { 1, 1, 1 };
    for (const SceneObject* o = this; o; o = o->parent_)
        s = { s.x * o->transform.localScale.x, s.y * o->transform.localScale.y, s.z * o->transform.localScale.z };
    return s;
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component)
{
    Component& c = *component;
    // Set before waking, so Awake can reach its object. On an object that is not live the
    // component waits for Scene::Wake.
    c.object_ = this;
    components_.push_back(std::move(component));
    NoteLayoutTouch(true);
    if (live_)
        Scene::WakeComponent(c);
    return c;
}

} // namespace norvash
