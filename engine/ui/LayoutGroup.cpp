/*
 * Lists the children a layout group arranges, together with their layout sources, and does the
 * arithmetic that places them. The list is made for the horizontal input pass, either here from
 * the scene or beforehand by a rebuild through BeginListing and ListChild. The vertical pass reads
 * the same list, so the horizontal one must run first.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/UiCast.h"

#include <span>

namespace norvash {

void LayoutGroup::CalculateLayoutInput(Axis axis)
{
    if (axis == Axis::Horizontal) {
        if (!listed_)
            CollectChildren();
        // Holds for one pass only: without a new or kept listing, the next horizontal pass
        // collects again.
        listed_ = false;
    }
    CalculateGroupInput(axis);
}

void LayoutGroup::CollectChildren()
{
    children_.clear();
    childSources_.clear();
    if (!HasObject())
        return;
    for (const auto& child : Object().Children()) {
        if (!child->ActiveSelf())
            continue;
        // The child's first layout element decides.
        bool ignored = false;
        // A disabled element still ends the search and leaves the child in; one being destroyed is
        // passed over.
        for (const auto& c : child->Components())
            if (auto* element = UiCast<LayoutElement>::From(c.get()); element && !c->IsDestroying()) {
                ignored = element->enabled && element->ignoreLayout;
                break;
            }
        if (ignored)
            continue;
        // Indices, not pointers, since childSources_ may reallocate as later children are added.
        auto begin = static_cast<uint32_t>(childSources_.size());
        for (const auto& c : child->Components())
            if (const auto* source = UiCast<LayoutSource>::From(c.get()))
                childSources_.push_back({ c.get(), source });
        children_.push_back({ child.get(), nullptr, begin, static_cast<uint32_t>(childSources_.size()) });
    }
}

void LayoutGroup::BeginListing()
{
    children_.clear();
    childSources_.clear();
    listed_ = true;
}

void LayoutGroup::ListChild(SceneObject& child, Rect* rect, const LayoutSourceRef* sources, size_t count)
{
    auto begin = static_cast<uint32_t>(childSources_.size());
    childSources_.insert(childSources_.end(), sources, sources + count);
    children_.push_back({ &child, rect, begin, static_cast<uint32_t>(childSources_.size()) });
}

Rect& LayoutGroup::ChildRect(size_t i) const
{
    const Listed& c = children_[i];
    return c.rect ? *c.rect : c.object->GetRect();
}

AxisSizes LayoutGroup::SizesOfChild(size_t i, Axis axis) const
{
    const Listed& c = children_[i];
    return LayoutRebuilder::SizesOf(
        std::span<const LayoutSourceRef>(childSources_.data() + c.sourcesBegin, c.sourcesEnd - c.sourcesBegin), axis);
}

float LayoutGroup::AlignmentOn(Axis axis) const
{
    Vec2 f = AnchorFraction(childAlignment);
    // Offsets run from the top, fractions from the bottom.
    return axis == Axis::Horizontal ? f.x : 1 - f.y;
}

float LayoutGroup::StartOffset(Axis axis, float requiredWithoutPadding, float available) const
{
    float pad = axis == Axis::Horizontal ? padding.Horizontal() : padding.Vertical();
    float surplus = available - (requiredWithoutPadding + pad);
    // With 100 available, padding of 10 on each side, content of 60 and a fraction of 0.5, the
    // surplus is 20 and the start 20. Content of 100 makes the surplus -20 and the start 0, so
    // overflow is shared out by the alignment too.
    return (axis == Axis::Horizontal ? padding.left : padding.top) + surplus * AlignmentOn(axis);
}

void LayoutGroup::SetChildAlongAxis(Rect& r, Axis axis, float pos, float size)
{
    r.anchorMin = r.anchorMax = { 0, 1 };
    AxisOf(r.sizeDelta, axis) = size;
    float pivot = AxisOf(r.pivot, axis);
    // Vertical positions are negative downwards: pos 10, size 20 and pivot 0.5 give -20.
    AxisOf(r.anchoredPosition, axis) = axis == Axis::Horizontal ? pos + size * pivot : -pos - size * (1 - pivot);
}

void LayoutGroup::SetChildAlongAxis(Rect& child, Axis axis, float pos)
{
    SetChildAlongAxis(child, axis, pos, AxisOf(child.sizeDelta, axis));
}

} // namespace norvash
