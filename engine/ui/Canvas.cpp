#include "engine/ui/Canvas.h"

#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/UiCast.h"
#include "engine/ui/UiGeometry.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>

namespace norvash {

namespace {

void DrawTree(SceneObject& object, const RectF& parent, UiPainter& painter, float scale)
{
    if (!object.ActiveSelf())
        return;
    RectF own = object.HasRect() ? object.GetRect().Compute(parent) : parent;
    if (object.HasRect())
        object.GetRect().computed = own;
    RectF pixels = ToPixels(own, scale);
    bool masked = false;
    for (const auto& c : object.Components()) {
        if (!c->enabled)
            continue;
        if (auto* g = UiCast<Graphic>::From(c.get()))
            g->DrawGraphic(painter, pixels, scale);
        else if (UiCast<RectMask>::From(c.get()))
            masked = true;
    }
    if (object.ChildCount() == 0)
        return;
    std::optional<RectF> saved;
    if (masked)
        saved = painter.PushClip(pixels);
    for (const auto& child : object.Children())
        DrawTree(*child, own, painter, scale);
    if (masked)
        painter.RestoreClip(saved);
}

void HashTree(const SceneObject& object, LayoutHash& hash)
{
    hash.Add(&object);
    hash.Add(object.ActiveSelf());
    if (!object.ActiveSelf())
        return;
    if (object.HasRect()) {
        const Rect& r = object.GetRect();
        hash.Add(r.anchorMin);
        hash.Add(r.anchorMax);
        hash.Add(r.pivot);
        hash.Add(r.anchoredPosition);
        hash.Add(r.sizeDelta);
    }
    for (const auto& c : object.Components()) {
        hash.Add(c->enabled);
        if (const auto* source = UiCast<LayoutSource>::From(c.get()))
            source->HashLayoutInput(hash);
        if (const auto* controller = UiCast<LayoutController>::From(c.get()))
            controller->HashLayoutInput(hash);
    }
    hash.Add(static_cast<uint64_t>(object.ChildCount()));
    for (const auto& child : object.Children())
        HashTree(*child, hash);
}

} // namespace

void Canvas::Awake()
{
    live_.push_back(this);
    EventSystem::Install();
    Renderer::AddLayer(this);
    SetScreenSize(Screen::Size());
}

void Canvas::OnDestroy()
{
    std::erase(live_, this);
    Renderer::RemoveLayer(this);
}

const std::vector<Canvas*>& Canvas::Sorted()
{
    // An insertion sort in place: stable, and there are only ever a few canvases.
    for (size_t i = 1; i < live_.size(); ++i)
        for (size_t k = i; k > 0 && live_[k]->sortOrder < live_[k - 1]->sortOrder; --k)
            std::swap(live_[k], live_[k - 1]);
    return live_;
}

Canvas* Canvas::Of(const SceneObject& object)
{
    return object.GetComponentInParent<Canvas>();
}

RectF Canvas::CanvasRect() const
{
    float s = Scale();
    return { 0, 0, screenSize_.x / s, screenSize_.y / s };
}

void Canvas::SetScreenSize(Vec2 pixels)
{
    screenSize_ = pixels;
    ApplyRootRect();
}

void Canvas::ApplyRootRect()
{
    if (!HasObject())
        return;
    // The canvas's own rectangle always covers the screen, so that children and code that reads
    // the parent's size (a width relative to the parent) see the screen in canvas units.
    Rect& r = Object().GetRect();
    RectF own = CanvasRect();
    r.anchorMin = r.anchorMax = r.pivot = { 0, 0 };
    r.anchoredPosition = { 0, 0 };
    r.sizeDelta = own.Size();
    r.computed = own;
}

uint64_t Canvas::LayoutSignature() const
{
    LayoutHash hash;
    hash.Add(scaleFactor);
    hash.Add(screenSize_);
    if (HasObject())
        HashTree(Object(), hash);
    return hash.Value();
}

void Canvas::RebuildLayout()
{
    if (!HasObject())
        return;
    // A pass reads the sizes that fitters below a group left in the pass before (a wrapped text
    // in a column grows only once it knows its width), so passes run until one changes nothing.
    // Three settle every nesting the templates make; the bound keeps a layout that never
    // settles from costing more.
    uint64_t before = LayoutSignature();
    for (int pass = 0; pass < kMaxLayoutPasses; ++pass) {
        LayoutRebuilder::ForceRebuild(Object());
        uint64_t after = LayoutSignature();
        if (after == before)
            break;
        before = after;
    }
}

void Canvas::Draw(RenderDevice& device)
{
    if (!IsActiveAndEnabled())
        return;
    Vec2 size = device.ScreenSize();
    if (size != screenSize_)
        SetScreenSize(size);
    // The layout runs only when something it depends on changed since the last pass (its own
    // writes included, so an unchanged frame finds the signature it left).
    if (LayoutSignature() != laidOutSignature_ || !laidOut_) {
        RebuildLayout();
        laidOutSignature_ = LayoutSignature();
        laidOut_ = true;
    }
    UiPainter painter(device, screenSize_.y);
    float s = Scale();
    SceneObject& root = Object();
    RectF own = CanvasRect();
    for (const auto& c : root.Components())
        if (auto* g = UiCast<Graphic>::From(c.get()); g && c->enabled)
            g->DrawGraphic(painter, { 0, 0, screenSize_.x, screenSize_.y }, s);
    for (const auto& child : root.Children())
        DrawTree(*child, own, painter, s);
    device.SetClip(std::nullopt);
}

} // namespace norvash
