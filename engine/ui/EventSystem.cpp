/*
 * Walks the canvases to find what lies under the pointer, then passes hover, press, drag, click
 * and wheel calls to handlers on that object or its ancestors. Process looks up the target once
 * per frame and works in a fixed order: hover, press, drag, release, wheel. The targets of the
 * press, the drag and the selection stay in static handles between frames. After callbacks the
 * target is read from its handle again, because a callback may have destroyed the object. Hit
 * tests happen in screen pixels, so each rectangle is scaled before it is compared with the point.
 */
#include "engine/ui/EventSystem.h"

#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DragHandler.h"
#include "engine/ui/FocusHandler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollHandler.h"
#include "engine/ui/UiCast.h"
#include "engine/ui/UiGeometry.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>
#include <optional>

namespace norvash {

namespace {

// Hits on object, whose rectangle in canvas units is own, and below it.
void CollectHits(SceneObject& object, const RectF& own, float scale, Vec2 point, std::optional<RectF> clip,
    std::vector<EventSystem::Hit>& out)
{
    // Returning here skips the whole subtree, so ActiveSelf is enough at each level: an object
    // under an inactive parent is not reached.
    if (!object.ActiveSelf())
        return;
    RectF pixels = ToPixels(own, scale);
    bool inside = pixels.Contains(point) && (!clip || clip->Contains(point));
    bool masked = false;
    for (const auto& c : object.Components()) {
        if (!c->enabled)
            continue;
        if (auto* g = UiCast<Graphic>::From(c.get())) {
            if (g->raycastTarget && inside)
                out.push_back({ g, &object });
        } else if (UiCast<RectMask>::From(c.get())) {
            masked = true;
        }
    }
    // The mask narrows the clip for the children only; this object's own graphics were tested
    // against the clip from above. Nested masks leave just their overlap. The clip is passed by
    // value, so siblings of this object do not see the change.
    if (masked)
        clip = clip ? Intersect(*clip, pixels) : pixels;
    // Nothing under a mask that leaves the point out can be hit.
    if (clip && !clip->Contains(point))
        return;
    // A child without a rectangle takes over its parent's. Children are visited even when the
    // point misses this object, since without a mask they can be hit outside it.
    for (const auto& child : object.Children())
        CollectHits(*child, child->HasRect() ? child->GetRect().Compute(own) : own, scale, point, clip, out);
}

// The nearest object up the hierarchy from object that carries an enabled handler.
template <class Interface> SceneObject* NearestObject(SceneObject* object)
{
    for (SceneObject* o = object; o; o = o->Parent())
        for (const auto& c : o->Components())
            if (UiCast<Interface>::From(c.get()) && c->IsActiveAndEnabled())
                return o;
    return nullptr;
}

// Like NearestObject, but gives the component itself: drag, wheel and focus go to one component,
// while a press reaches every enabled pointer handler on its object.
template <class Interface> Component* Nearest(SceneObject* object)
{
    for (SceneObject* o = object; o; o = o->Parent())
        for (const auto& c : o->Components())
            if (UiCast<Interface>::From(c.get()) && c->IsActiveAndEnabled())
                return c.get();
    return nullptr;
}

// Null when the handle has no live component or the component does not implement Interface.
template <class Interface> Interface* As(const Handle<Component>& handle)
{
    Component* c = handle.Get();
    return c ? UiCast<Interface>::From(c) : nullptr;
}

} // namespace

std::vector<EventSystem::Hit> EventSystem::RaycastAll(Vec2 screen)
{
    std::vector<Hit> hits;
    RaycastInto(screen, hits);
    return hits;
}

void EventSystem::RaycastInto(Vec2 screen, std::vector<Hit>& hits)
{
    hits.clear();
    const std::vector<Canvas*>& canvases = Canvas::Sorted();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* canvas = *it;
        if (!canvas->IsActiveAndEnabled())
            continue;
        // Only this canvas's part of the list is reversed, which keeps the canvases in order. If
        // the front canvas collects a, b and the one behind it c, d, the result is b, a, d, c.
        size_t first = hits.size();
        CollectHits(canvas->Object(), canvas->CanvasRect(), canvas->Scale(), screen, std::nullopt, hits);
        // Drawn later means on top.
        std::reverse(hits.begin() + static_cast<long>(first), hits.end());
    }
}

SceneObject* EventSystem::Raycast(Vec2 screen)
{
    RaycastInto(screen, hits_);
    return hits_.empty() ? nullptr : hits_.front().object;
}

// The new selection is stored before OnDeselect runs, so code called from there already sees it in
// Selected(). selected_ is read again for OnSelect because OnDeselect may have changed the
// selection or destroyed the component. Selecting the current component again calls nothing.
void EventSystem::SetSelected(Component* component)
{
    if (selected_.Get() == component)
        return;
    Handle<Component> previous = selected_;
    selected_ = Handle<Component>(component);
    if (auto* f = As<FocusHandler>(previous))
        f->OnDeselect();
    if (auto* f = As<FocusHandler>(selected_))
        f->OnSelect();
}

void EventSystem::Install()
{
    if (installed_)
        return;
    installed_ = true;
    FrameLoop::AddService(&service_);
}

// Drops the selection without calling OnDeselect. installed_ stays set, so a later Install does
// not add the service a second time.
void EventSystem::Reset()
{
    hovered_.Reset();
    hoverChain_.clear();
    pressObject_.Reset();
    dragHandler_.Reset();
    pressing_ = dragging_ = eligibleForClick_ = hovers_ = positionKnown_ = false;
    selected_.Reset();
}

// Compares the chain from the target to the root with last frame's chain and notifies only the
// differences. When the pointer goes from one button to its sibling in the same panel, the first
// gets an exit and the second an enter, while the panel, present in both chains, gets neither. A
// null target gives an empty chain, so everything hovered before gets an exit.
void EventSystem::UpdateHover(SceneObject* target, const PointerEvent& event)
{
    // The two chains swap places every frame, so that hovering allocates nothing.
    std::vector<Handle<SceneObject>>& chain = chainScratch_;
    chain.clear();
    for (SceneObject* o = target; o; o = o->Parent())
        chain.emplace_back(o);
    auto contains = [](const std::vector<Handle<SceneObject>>& list, SceneObject* o) {
        return std::any_of(list.begin(), list.end(), [o](const Handle<SceneObject>& h) { return h.Get() == o; });
    };
    auto deliver = [&](SceneObject* o, bool enter) {
        for (size_t i = 0; i < o->Components().size(); ++i) {
            Component* c = o->Components()[i].get();
            if (auto* h = UiCast<PointerHandler>::From(c); h && c->IsActiveAndEnabled())
                enter ? h->OnPointerEnter(event) : h->OnPointerExit(event);
        }
    };
    std::swap(hoverChain_, chainScratch_);
    const std::vector<Handle<SceneObject>>& now = hoverChain_;
    const std::vector<Handle<SceneObject>>& old = chainScratch_;
    hovered_ = Handle<SceneObject>(target);
    // Exits run from the innermost object outward and come before the enters, which run from the
    // root inward.
    for (size_t i = 0; i < old.size(); ++i)
        if (SceneObject* o = old[i].Get(); o && !contains(now, o))
            deliver(o, false);
    for (size_t i = now.size(); i-- > 0;)
        if (SceneObject* o = now[i].Get(); o && !contains(old, o))
            deliver(o, true);
}

template <class Call> void EventSystem::DeliverToPress(const Call& call)
{
    // By position and through the handle: a handler may destroy the object or add components.
    for (size_t i = 0;; ++i) {
        SceneObject* o = pressObject_.Get();
        if (!o || i >= o->Components().size())
            return;
        Component* c = o->Components()[i].get();
        if (auto* h = UiCast<PointerHandler>::From(c); h && c->IsActiveAndEnabled())
            call(*h);
    }
}

void EventSystem::Process()
{
    Vec2 pos = Input::PointerPosition();
    // Needs a position from an earlier frame, or the first reading would count as movement. Once
    // set, hovers_ stays set until Reset.
    if (positionKnown_ && pos != lastPosition_ && !Input::PointerHeld() && !Input::PointerDown() && !Input::PointerUp())
        hovers_ = true;
    positionKnown_ = true;
    SceneObject* target = Raycast(pos);
    Handle<SceneObject> targetHandle(target);
    PointerEvent event { pos, pressPosition_, pos - lastPosition_, target };
    UpdateHover(target, event);
    target = targetHandle.Get();
    event.hovered = target;

    if (Input::PointerDown()) {
        pressing_ = true;
        dragging_ = false;
        eligibleForClick_ = true;
        pressPosition_ = event.pressPosition = pos;
        pressObject_ = Handle<SceneObject>(NearestObject<PointerHandler>(target));
        // Looked up apart from pressObject_, so a press on a button can still drag an ancestor
        // that handles drags.
        dragHandler_ = Handle<Component>(Nearest<DragHandler>(target));
        // With no focus handler above the target this passes null, which clears the selection.
        SetSelected(Nearest<FocusHandler>(targetHandle.Get()));
        DeliverToPress([&](PointerHandler& h) { h.OnPointerDown(event); });
    }
    target = targetHandle.Get();
    event.hovered = target;

    // A press and release within one frame skip this block and go straight to the release below.
    if (pressing_ && Input::PointerHeld() && !Input::PointerUp()) {
        // The distance is measured from the press, not from the last frame: 6 across and 8 up
        // gives 10, which starts the drag. Without a drag handler the press stays eligible for a
        // click however far the pointer moves.
        if (!dragging_ && As<DragHandler>(dragHandler_) && (pos - pressPosition_).Length() >= kDragThreshold) {
            dragging_ = true;
            // A press that became a drag is no longer a click.
            eligibleForClick_ = false;
            As<DragHandler>(dragHandler_)->OnBeginDrag(event);
        }
        // The handler is fetched again because OnBeginDrag may have destroyed it. The frame that
        // begins a drag can also deliver its first OnDrag.
        if (dragging_ && (event.delta.x != 0 || event.delta.y != 0))
            if (auto* d = As<DragHandler>(dragHandler_))
                d->OnDrag(event);
    }

    if (Input::PointerUp() && pressing_) {
        DeliverToPress([&](PointerHandler& h) { h.OnPointerUp(event); });
        target = targetHandle.Get();
        // A click needs the release to resolve to the same object as the press; two different
        // children of one button still count. This is checked after OnPointerUp, which may have
        // destroyed or disabled the object.
        if (eligibleForClick_ && pressObject_ && NearestObject<PointerHandler>(target) == pressObject_.Get())
            DeliverToPress([&](PointerHandler& h) { h.OnPointerClick(event); });
        if (dragging_)
            if (auto* d = As<DragHandler>(dragHandler_))
                d->OnEndDrag(event);
        pressing_ = dragging_ = eligibleForClick_ = false;
        pressObject_.Reset();
        dragHandler_.Reset();
    }

    if (float wheel = Input::WheelDelta(); wheel != 0)
        if (Component* c = Nearest<ScrollHandler>(targetHandle.Get())) {
            // The wheel amount travels in delta.y of a copy, replacing the pointer's movement.
            PointerEvent scroll = event;
            scroll.delta = { 0, wheel };
            UiCast<ScrollHandler>::From(c)->OnScroll(scroll);
        }
    lastPosition_ = pos;
}

} // namespace norvash
