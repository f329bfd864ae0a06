#include "engine/ui/LayoutRebuilder.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiCast.h"
#include "engine/ui/UiGeometry.h"

#include <algorithm>
#include <vector>

namespace norvash {

namespace {

bool Participates(const Component& c)
{
    return c.enabled;
}

void GatherInput(SceneObject& object, Axis axis)
{
    if (!object.ActiveSelf())
        return;
    for (const auto& child : object.Children())
        GatherInput(*child, axis);
    for (const auto& c : object.Components())
        if (auto* source = UiCast<LayoutSource>::From(c.get()); source && Participates(*c))
            source->CalculateLayoutInput(axis);
}

// A canvas's own rectangle is kept equal to its canvas rectangle (ForceRebuild re-applies it),
// so no object needs to be asked whether it is a canvas.
RectF OwnRect(const SceneObject& object, const RectF& parent)
{
    return object.HasRect() ? object.GetRect().Compute(parent) : parent;
}

void SetLayout(SceneObject& object, const RectF& parent, Axis axis, std::vector<LayoutController*>& visited)
{
    if (!object.ActiveSelf())
        return;
    RectF own = OwnRect(object, parent);
    for (int pass = 0; pass < 2; ++pass) {
        bool selfPass = pass == 0;
        for (const auto& c : object.Components()) {
            auto* controller = UiCast<LayoutController>::From(c.get());
            if (!controller || !Participates(*c) || controller->ControlsSelf() != selfPass)
                continue;
            controller->SetLayout(axis, own, parent);
            if (axis == Axis::Vertical)
                visited.push_back(controller);
            if (selfPass)
                own = OwnRect(object, parent);
        }
    }
    if (object.HasRect())
        object.GetRect().computed = own;
    for (const auto& child : object.Children())
        SetLayout(*child, own, axis, visited);
}

} // namespace

AxisSizes LayoutRebuilder::SizesOf(const SceneObject& object, Axis axis)
{
    // Each size separately: the highest priority among the sources that give it, the largest
    // among equals.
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
        for (int i = 0; i < 3; ++i) {
            if (v[i] < 0 || (given[i] && priority < best[i]))
                continue;
            value[i] = given[i] && priority == best[i] ? std::max(value[i], v[i]) : v[i];
            best[i] = priority;
            given[i] = true;
        }
    }
    return { value[0], std::max(value[0], value[1]), value[2] };
}

void LayoutRebuilder::ForceRebuild(SceneObject& root)
{
    ++rebuilds_;
    if (Canvas* canvas = root.GetComponent<Canvas>())
        canvas->SetScreenSize(canvas->ScreenSize()); // Keeps the canvas object's rectangle on the screen.
    RectF parent = UiGeometry::ParentRectFor(root);
    passScale_ = UiGeometry::ScaleOf(root);
    // A rebuild started from a layout hook gets its own list; the outermost reuses the kept one.
    std::vector<LayoutController*> nested;
    std::vector<LayoutController*>& visited = rebuilding_ ? nested : visited_;
    visited.clear();
    bool outermost = !rebuilding_;
    rebuilding_ = true;
    for (Axis axis : { Axis::Horizontal, Axis::Vertical }) {
        GatherInput(root, axis);
        SetLayout(root, parent, axis, visited);
    }
    for (size_t i = 0; i < visited.size(); ++i)
        visited[i]->OnLayoutComplete();
    if (outermost)
        rebuilding_ = false;
}

} // namespace norvash
