/*
 * Shifts a content rectangle behind a viewport through its anchoredPosition. Dragging, the wheel
 * and normalized positions each work out an offset and hand it to MoveContent, which applies it
 * and notifies listeners. Drags and wheel steps then run Clamp to close gaps; starting either
 * drops a pending position, which otherwise waits for OnLayoutComplete to apply it once more.
 */
#include "engine/ui/ScrollView.h"

#include "engine/ui/UiGeometry.h"

namespace norvash {

bool ScrollView::Bounds(RectF& view, RectF& contentRect) const
{
    SceneObject* c = content.Get();
    if (!c || !HasObject())
        return false;
    SceneObject* v = viewport.Get();
    view = UiGeometry::CanvasRectOf(v ? *v : Object());
    contentRect = UiGeometry::CanvasRectOf(*c);
    return true;
}

Vec2 ScrollView::NormalizedPosition() const
{
    RectF view, c;
    if (!Bounds(view, c))
        return { 0, 0 };
    // How far the view's start lies along the hidden length: a view from 0 to 100 over content
    // that starts at -50 and is 300 long gives 50 / 200 = 0.25. Content that fits leaves no length
    // to divide by, so the answer is 0 or 1.
    auto along = [](float viewMin, float viewSize, float contentMin, float contentSize) {
        if (contentSize <= viewSize)
            return viewMin > contentMin ? 1.0f : 0.0f;
        return (viewMin - contentMin) / (contentSize - viewSize);
    };
    return { along(view.x, view.width, c.x, c.width), along(view.y, view.height, c.y, c.height) };
}

// Callers must have checked content. A zero offset returns early, so listeners are not called when
// nothing moves.
void ScrollView::MoveContent(Vec2 offset)
{
    if (offset.x == 0 && offset.y == 0)
        return;
    content->GetRect().anchoredPosition += offset;
    onValueChanged.Invoke();
}

void ScrollView::ApplyNormalized(Vec2 position)
{
    RectF view, c;
    if (!Bounds(view, c))
        return;
    Vec2 offset;
    if (horizontal && c.width > view.width)
        offset.x = (view.x - position.x * (c.width - view.width)) - c.x;
    if (vertical && c.height > view.height)
        offset.y = (view.y - position.y * (c.height - view.height)) - c.y;
    MoveContent(offset);
}

void ScrollView::SetNormalizedPosition(Vec2 position)
{
    ApplyNormalized(position);
    pending_ = position;
}

void ScrollView::Clamp()
{
    RectF view, c;
    if (!Bounds(view, c))
        return;
    Vec2 offset;
    // Content 300 wide at -250 ends at 50; in a view from 0 to 100 it moves right by 50.
    if (c.width <= view.width)
        offset.x = view.x - c.x;
    else if (c.x > view.x)
        offset.x = view.x - c.x;
    else if (c.x + c.width < view.x + view.width)
        offset.x = view.x + view.width - (c.x + c.width);
    float viewTop = view.y + view.height, contentTop = c.y + c.height;
    if (c.height <= view.height)
        offset.y = viewTop - contentTop;
    else if (contentTop < viewTop)
        offset.y = viewTop - contentTop;
    else if (c.y > view.y)
        offset.y = view.y - c.y;
    MoveContent(offset);
}

void ScrollView::OnLayoutComplete()
{
    // Clamp comes first because it also places the axes where the content fits, which
    // ApplyNormalized leaves alone.
    Clamp();
    if (pending_) {
        ApplyNormalized(*pending_);
        pending_.reset();
    }
}

void ScrollView::OnBeginDrag(const PointerEvent& event)
{
    if (!content)
        return;
    pending_.reset();
    dragStartContent_ = content->GetRect().anchoredPosition;
    dragStartPointer_ = event.pressPosition;
}

void ScrollView::OnDrag(const PointerEvent& event)
{
    if (!content || !HasObject())
        return;
    // The whole movement since the press sets the target, so content held back at an end stays in
    // step with the pointer.
    Vec2 moved = (event.position - dragStartPointer_) / UiGeometry::ScaleOf(Object());
    Vec2 target = dragStartContent_ + Vec2 { horizontal ? moved.x : 0, vertical ? moved.y : 0 };
    Vec2 current = content->GetRect().anchoredPosition;
    Vec2 offset = target - current;
    if (!horizontal)
        offset.x = 0;
    if (!vertical)
        offset.y = 0;
    MoveContent(offset);
    Clamp();
}

void ScrollView::OnScroll(const PointerEvent& event)
{
    if (!content)
        return;
    pending_.reset();
    // A wheel step away from the user shows what lies above: the content moves down.
    float step = event.delta.y * scrollSensitivity;
    MoveContent(vertical ? Vec2 { 0, -step } : Vec2 { step, 0 });
    Clamp();
}

} // namespace norvash
