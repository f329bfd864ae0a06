#include "engine/ui/LayoutRebuilder.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiCast.h"
#include "engine/ui/UiGeometry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace norvash {

namespace {

bool Participates(const Component& c)
{
    return c.enabled;
}

// A canvas's own rectangle is kept equal to its canvas rectangle (Rebuild re-applies it), so
// no object needs to be asked whether it is a canvas.
RectF OwnRect(const SceneObject& object, const RectF& parent)
{
    return object.HasRect() ? object.GetRect().Compute(parent) : parent;
}

// A tree of many objects does not fit the caches: the objects and components a walk reaches a
// few steps later are fetched ahead, so that their fetches overlap.
constexpr size_t kAhead = 12;

void FetchAhead(const void* p, size_t bytes)
{
    const char* c = static_cast<const char*>(p);
    for (size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(c + at);
}

} // namespace

void LayoutRebuilder::Prefetch(const Tree& tree, size_t i)
{
    const Item& item = tree.items[i];
    FetchAhead(item.object, sizeof(SceneObject));
    for (uint32_t p = item.partsBegin; p < item.partsEnd; ++p)
        FetchAhead(tree.parts[p].component, 704);
}

void LayoutRebuilder::Collect(SceneObject& object, int parent, Tree& tree)
{
    if (!object.ActiveSelf())
        return;
    int at = static_cast<int>(tree.items.size());
    tree.items.push_back({ &object, parent, static_cast<uint32_t>(tree.parts.size()), 0, {} });
    for (const auto& c : object.Components()) {
        auto* source = UiCast<LayoutSource>::From(c.get());
        auto* controller = UiCast<LayoutController>::From(c.get());
        if (source || controller)
            tree.parts.push_back({ c.get(), source, controller, controller && controller->ControlsSelf() });
    }
    tree.items[at].partsEnd = static_cast<uint32_t>(tree.parts.size());
    for (const auto& child : object.Children())
        Collect(*child, at, tree);
}

void LayoutRebuilder::GatherInput(Tree& tree, Axis axis)
{
    // Children before their parents: the reverse of the hierarchy order.
    for (size_t i = tree.items.size(); i-- > 0;) {
        if (i >= kAhead)
            Prefetch(tree, i - kAhead);
        const Item& item = tree.items[i];
        for (uint32_t p = item.partsBegin; p < item.partsEnd; ++p)
            if (const Part& part = tree.parts[p]; part.source && Participates(*part.component))
                part.source->CalculateLayoutInput(axis);
    }
}

void LayoutRebuilder::SetLayout(Tree& tree, const RectF& rootParent, Axis axis)
{
    // Parents before their children, each placed in the rectangle its parent was left with.
    for (size_t i = 0; i < tree.items.size(); ++i) {
        if (i + kAhead < tree.items.size())
            Prefetch(tree, i + kAhead);
        Item& item = tree.items[i];
        SceneObject& object = *item.object;
        const RectF& parent = item.parent < 0 ? rootParent : tree.items[item.parent].own;
        RectF own = OwnRect(object, parent);
        for (int pass = 0; pass < 2; ++pass) {
            bool selfPass = pass == 0;
            for (uint32_t p = item.partsBegin; p < item.partsEnd; ++p) {
                const Part& part = tree.parts[p];
                if (!part.controller || !Participates(*part.component) || part.self != selfPass)
                    continue;
                part.controller->SetLayout(axis, own, parent);
                if (axis == Axis::Vertical)
                    tree.visited.push_back(part.controller);
                if (selfPass)
                    own = OwnRect(object, parent);
            }
        }
        if (object.HasRect())
            object.GetRect().computed = own;
        item.own = own;
    }
}

AxisSizes LayoutRebuilder::SizesOf(const SceneObject& object, Axis axis)
{
    // Each size separately: the highest priority among the sources that give it, the largest
    // among equals. Most objects have one source, which decides alone.
    const LayoutSource* only = nullptr;
    bool several = false;
    for (const auto& c : object.Components()) {
        auto* source = UiCast<LayoutSource>::From(c.get());
        if (!source || !Participates(*c))
            continue;
        if (only) {
            several = true;
            break;
        }
        only = source;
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
    for (const auto& c : object.Components()) {
        auto* source = UiCast<LayoutSource>::From(c.get());
        if (!source || !Participates(*c))
            continue;
        int priority = source->LayoutPriority();
        AxisSizes s = source->LayoutSizes(axis);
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
    Tree nested;
    Tree& tree = rebuilding_ ? nested : tree_;
    tree.items.clear();
    tree.parts.clear();
    tree.visited.clear();
    bool outermost = !rebuilding_;
    rebuilding_ = true;
    // The objects and their layout components are listed once, in hierarchy order; each axis
    // then walks the lists.
    Collect(root, -1, tree);
    for (Axis axis : { Axis::Horizontal, Axis::Vertical }) {
        GatherInput(tree, axis);
        SetLayout(tree, parent, axis);
    }
    for (size_t i = 0; i < tree.visited.size(); ++i)
        tree.visited[i]->OnLayoutComplete();
    if (outermost)
        rebuilding_ = false;
}

} // namespace norvash
