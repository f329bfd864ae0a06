#include "engine/ui/LayoutRebuilder.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiCast.h"
#include "engine/ui/UiGeometry.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <vector>

namespace norvash {

namespace {

bool Participates(const Component& c)
{
    return c.enabled;
}

// A canvas's own rectangle is kept equal to its canvas rectangle (Rebuild re-applies it), so
// no object needs to be asked whether it is a canvas.
RectF OwnRect(const Rect* rect, const RectF& parent)
{
    return rect ? rect->Compute(parent) : parent;
}

// What a component is to the layout: its layout interfaces, found with one look-up of its
// kind per component (a dynamic_cast per interface costs much of a pass). The offset of an
// interface inside a component of a given kind never changes (no virtual bases); consecutive
// components are mostly of one kind (a list of texts).
struct LayoutRoles {
    LayoutSource* source = nullptr;
    LayoutController* controller = nullptr;
    LayoutGroup* group = nullptr;
    LayoutElement* element = nullptr;
};

class RoleTable {
public:
    static LayoutRoles Of(Component* c)
    {
        const std::type_info* type = &typeid(*c);
        if (last_ >= kinds_.size() || kinds_[last_].type != type)
            Find(c, type);
        const Kind& k = kinds_[last_];
        return { At<LayoutSource>(c, k.source), At<LayoutController>(c, k.controller), At<LayoutGroup>(c, k.group),
            At<LayoutElement>(c, k.element) };
    }

private:
    static constexpr std::ptrdiff_t kNone = PTRDIFF_MIN;
    struct Kind {
        const std::type_info* type;
        std::ptrdiff_t source;
        std::ptrdiff_t controller;
        std::ptrdiff_t group;
        std::ptrdiff_t element;
    };
    template <class T> static T* At(Component* c, std::ptrdiff_t offset)
    {
        return offset == kNone ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
    }
    template <class T> static std::ptrdiff_t OffsetOf(Component* c)
    {
        T* cast = dynamic_cast<T*>(c);
        return cast ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(c) : kNone;
    }
    static void Find(Component* c, const std::type_info* type)
    {
        for (last_ = 0; last_ < kinds_.size(); ++last_)
            if (kinds_[last_].type == type)
                return;
        kinds_.push_back({ type, OffsetOf<LayoutSource>(c), OffsetOf<LayoutController>(c), OffsetOf<LayoutGroup>(c),
            OffsetOf<LayoutElement>(c) });
    }
    static inline std::vector<Kind> kinds_;
    static inline size_t last_ = 0;
};

// A tree of many objects does not fit the caches: what a walk reaches a few steps later is
// fetched ahead, so that the fetches overlap.
constexpr size_t kAhead = 8;

void FetchAhead(const void* p, size_t bytes)
{
    const char* c = static_cast<const char*>(p);
    for (size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(c + at);
}

// The sizes from an object's sources, given as a range of (component, source) pairs.
template <class Sources> AxisSizes SizesFrom(const Sources& sources, Axis axis)
{
    // Each size separately: the highest priority among the sources that give it, the largest
    // among equals. Most objects have one source, which decides alone.
    const LayoutSource* only = nullptr;
    bool several = false;
    for (const LayoutSourceRef& ref : sources) {
        if (!ref.source || !Participates(*ref.component))
            continue;
        if (only) {
            several = true;
            break;
        }
        only = ref.source;
    }
    if (!only)
        return {};
    if (!several) {
        AxisSizes s = only->LayoutSizes(axis);
        float min = std::max(s.min, 0.0f);
        return { min, std::max(min, s.preferred), std::max(s.flexible, 0.0f) };
    }
    float value[3] = { 0, 0, 0 };
    int best[3] = { 0, 0, 0 };
    bool given[3] = { false, false, false };
    for (const LayoutSourceRef& ref : sources) {
        if (!ref.source || !Participates(*ref.component))
            continue;
        int priority = ref.source->LayoutPriority();
        AxisSizes s = ref.source->LayoutSizes(axis);
        float v[3] = { s.min, s.preferred, s.flexible };
        for (int k = 0; k < 3; ++k) {
            if (v[k] < 0 || (given[k] && priority < best[k]))
                continue;
            value[k] = given[k] && priority == best[k] ? std::max(value[k], v[k]) : v[k];
            best[k] = priority;
            given[k] = true;
        }
    }
    return { value[0], std::max(value[0], value[1]), value[2] };
}

// An object's components seen as (component, source) pairs, cast as they are reached.
class ComponentSources {
public:
    explicit ComponentSources(const SceneObject& object)
        : components_(object.Components())
    { }
    class Iterator {
    public:
        explicit Iterator(const std::unique_ptr<Component>* at)
            : at_(at)
        { }
        LayoutSourceRef operator*() const { return { at_->get(), UiCast<LayoutSource>::From(at_->get()) }; }
        Iterator& operator++()
        {
            ++at_;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return at_ != o.at_; }

    private:
        const std::unique_ptr<Component>* at_;
    };
    Iterator begin() const { return Iterator(components_.data()); }
    Iterator end() const { return Iterator(components_.data() + components_.size()); }

private:
    const std::vector<std::unique_ptr<Component>>& components_;
};

} // namespace

void LayoutRebuilder::Prefetch(const Tree& tree, size_t i)
{
    const Item& item = tree.items[i];
    // The object's rectangle, and what its parent's group reads on the way to it.
    FetchAhead(item.object, sizeof(SceneObject));
    // The first lines of a component hold what a layout reads of it (a text's fields and
    // measures, a group's children).
    FetchParts(tree, i);
}

void LayoutRebuilder::FetchParts(const Tree& tree, size_t i)
{
    const Item& item = tree.items[i];
    for (uint32_t p = item.partsBegin; p < item.partsEnd; ++p)
        FetchAhead(tree.parts[p].component, 320);
}

int LayoutRebuilder::Collect(SceneObject& object, int parent, Tree& tree)
{
    if (!object.ActiveSelf())
        return -1;
    int at = static_cast<int>(tree.items.size());
    // Filled in place (the lists of parts and sources grow meanwhile, the items do not).
    Item& item = tree.items.emplace_back();
    item.object = &object;
    item.rect = object.HasRect() ? &object.GetRect() : nullptr;
    item.parent = parent;
    item.firstChild = item.nextSibling = -1;
    item.element = nullptr;
    item.ignored = false;
    item.partsBegin = static_cast<uint32_t>(tree.parts.size());
    item.sourcesBegin = static_cast<uint32_t>(tree.sources.size());
    bool elementSeen = false;
    for (const auto& c : object.Components()) {
        LayoutRoles roles = RoleTable::Of(c.get());
        // The first layout element that is not being destroyed decides whether a group
        // leaves the object out.
        if (roles.element && !elementSeen && !c->IsDestroying()) {
            elementSeen = true;
            item.element = roles.element;
            item.ignored = roles.element->enabled && roles.element->ignoreLayout;
            tree.elements.push_back(static_cast<uint32_t>(at));
        }
        if (roles.source || roles.controller)
            tree.parts.push_back({ c.get(), roles.source, roles.controller, roles.group,
                roles.controller && roles.controller->ControlsSelf() });
        if (roles.source)
            tree.sources.push_back({ c.get(), roles.source });
    }
    item.partsEnd = static_cast<uint32_t>(tree.parts.size());
    item.sourcesEnd = static_cast<uint32_t>(tree.sources.size());

    const auto& children = object.Children();
    int previous = -1;
    for (size_t k = 0; k < children.size(); ++k) {
        // The siblings ahead are fetched in stages while this one's subtree is listed (an
        // object, then its list of components, then its first component), so that a run of
        // small siblings (the lines of a list) waits for none of them.
        if (k + 6 < children.size())
            FetchAhead(children[k + 6].get(), sizeof(SceneObject));
        if (k + 4 < children.size())
            __builtin_prefetch(children[k + 4]->Components().data());
        if (k + 2 < children.size() && !children[k + 2]->Components().empty())
            FetchAhead(children[k + 2]->Components().front().get(), 320);
        int child = Collect(*children[k], at, tree);
        if (child < 0)
            continue;
        (previous < 0 ? tree.items[at].firstChild : tree.items[previous].nextSibling) = child;
        previous = child;
    }
    tree.items[at].end = static_cast<uint32_t>(tree.items.size());
    // The subtree's inputs are gathered: this object's follow while its components are at hand.
    GatherInput(tree, at, Axis::Horizontal);
    return at;
}

bool LayoutRebuilder::ListingHolds(const Tree& tree, const SceneObject& root)
{
    if (tree.root != &root || tree.structureChanges != SceneObject::StructureChanges()
        || tree.freedCount != SceneObject::FreedCount())
        return false;
    // Enabling a layout element or setting its ignoreLayout changes no structure.
    for (uint32_t i : tree.elements) {
        const Item& item = tree.items[i];
        if (item.ignored != (item.element->enabled && item.element->ignoreLayout))
            return false;
    }
    return true;
}

void LayoutRebuilder::GatherListed(Tree& tree)
{
    // Children first, as a listing gathers them, with the components fetched ahead: twice as
    // far as the placements fetch, since gathering an object takes about half the time.
    size_t n = tree.items.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 2 * kAhead < n)
            FetchParts(tree, i + 2 * kAhead);
        GatherClosed(tree, i, Axis::Horizontal, true);
        tree.open.push_back(static_cast<uint32_t>(i));
    }
    GatherClosed(tree, n, Axis::Horizontal, true);
}

void LayoutRebuilder::GatherClosed(Tree& tree, size_t i, Axis axis, bool keepListing)
{
    std::vector<uint32_t>& open = tree.open;
    while (!open.empty() && tree.items[open.back()].end <= i) {
        GatherInput(tree, open.back(), axis, keepListing);
        open.pop_back();
    }
}

void LayoutRebuilder::GatherInput(Tree& tree, size_t i, Axis axis, bool keepListing)
{
    const Item& item = tree.items[i];
    for (uint32_t p = item.partsBegin; p < item.partsEnd; ++p) {
        const Part& part = tree.parts[p];
        if (!part.source || !Participates(*part.component))
            continue;
        if (part.group && axis == Axis::Horizontal && keepListing) {
            part.group->KeepListing();
        } else if (part.group && axis == Axis::Horizontal) {
            // The group's children and their sources, as listed.
            part.group->BeginListing();
            for (int k = item.firstChild; k >= 0; k = tree.items[k].nextSibling) {
                const Item& child = tree.items[k];
                if (!child.ignored)
                    part.group->ListChild(*child.object, child.rect, tree.sources.data() + child.sourcesBegin,
                        child.sourcesEnd - child.sourcesBegin);
            }
        }
        part.source->CalculateLayoutInput(axis);
    }
}

void LayoutRebuilder::SetLayout(Tree& tree, size_t i, const RectF& rootParent, Axis axis)
{
    // Placed in the rectangle its parent was left with.
    Item& item = tree.items[i];
    // A group gives a child without a rectangle one when it places it.
    if (!item.rect && item.object->HasRect())
        item.rect = &item.object->GetRect();
    const RectF& parent = item.parent < 0 ? rootParent : tree.items[item.parent].own;
    RectF own = OwnRect(item.rect, parent);
    for (int pass = 0; pass < 2; ++pass) {
        bool selfPass = pass == 0;
        for (uint32_t p = item.partsBegin; p < item.partsEnd; ++p) {
            const Part& part = tree.parts[p];
            if (!part.controller || !Participates(*part.component) || part.self != selfPass)
                continue;
            part.controller->SetLayout(axis, own, parent);
            if (axis == Axis::Vertical)
                tree.visited.push_back(part.controller);
            if (selfPass) {
                if (!item.rect && item.object->HasRect())
                    item.rect = &item.object->GetRect();
                own = OwnRect(item.rect, parent);
            }
        }
    }
    if (item.rect)
        item.rect->computed = own;
    item.own = own;
}

AxisSizes LayoutRebuilder::SizesOf(const SceneObject& object, Axis axis)
{
    return SizesFrom(ComponentSources(object), axis);
}

AxisSizes LayoutRebuilder::SizesOf(std::span<const LayoutSourceRef> sources, Axis axis)
{
    return SizesFrom(sources, axis);
}

void LayoutRebuilder::ForceRebuild(SceneObject& root)
{
    Rebuild(root);
    if (Canvas* canvas = Canvas::Of(root))
        canvas->InvalidateLayout();
}

void LayoutRebuilder::Rebuild(SceneObject& root)
{
    SceneObject::LayoutHold hold;
    ++rebuilds_;
    if (Canvas* canvas = root.GetComponent<Canvas>())
        canvas->SetScreenSize(canvas->ScreenSize()); // Keeps the canvas object's rectangle on the screen.
    RectF parent = UiGeometry::ParentRectFor(root);
    passScale_ = UiGeometry::ScaleOf(root);
    // A rebuild started from a layout hook gets its own tree; the outermost reuses the kept one.
    Tree nested {};
    bool outermost = !rebuilding_;
    Tree& tree = outermost ? tree_ : nested;
    bool listed = outermost && ListingHolds(tree, root);
    tree.visited.clear();
    tree.open.clear();
    rebuilding_ = true;
    // Inputs are gathered children first, rectangles set parents first, horizontally and then
    // vertically. Listing the objects gathers their horizontal inputs on the way back up; the
    // horizontal placement then gathers each vertical input once the object's subtree is
    // placed (a wrapped text's height needs its width, which its parent and its own fitter
    // have set by then); the vertical placement follows.
    if (listed) {
        GatherListed(tree);
    } else {
        tree.items.clear();
        tree.parts.clear();
        tree.sources.clear();
        tree.elements.clear();
        // Counted before the listing, so that a change made by a layout hook during this
        // rebuild has the next one list again.
        tree.root = nullptr;
        uint64_t structureChanges = SceneObject::StructureChanges();
        uint64_t freedCount = SceneObject::FreedCount();
        ++listings_;
        Collect(root, -1, tree);
        if (outermost) {
            tree.root = &root;
            tree.structureChanges = structureChanges;
            tree.freedCount = freedCount;
        }
    }
    size_t n = tree.items.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n)
            Prefetch(tree, i + kAhead);
        GatherClosed(tree, i, Axis::Vertical);
        SetLayout(tree, i, parent, Axis::Horizontal);
        tree.open.push_back(static_cast<uint32_t>(i));
    }
    GatherClosed(tree, n, Axis::Vertical);
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n)
            Prefetch(tree, i + kAhead);
        SetLayout(tree, i, parent, Axis::Vertical);
    }
    for (size_t i = 0; i < tree.visited.size(); ++i)
        tree.visited[i]->OnLayoutComplete();
    if (outermost)
        rebuilding_ = false;
}

} // namespace norvash
