#include "engine/ui/Canvas.h"

#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiCast.h"
#include "engine/ui/UiGeometry.h"
#include "engine/ui/UiPainter.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

namespace norvash {

namespace {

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

constexpr RectF kNothing { 0, 0, -1, -1 };
constexpr RectF kEverywhere { -1e30f, -1e30f, 2e30f, 2e30f };

RectF Union(const RectF& a, const RectF& b)
{
    if (a.width < 0)
        return b;
    if (b.width < 0)
        return a;
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return { x0, y0, x1 - x0, y1 - y0 };
}

// Whether anything inside bounds (canvas units) can reach the pixels of visible, a pixel of
// margin given for rounding.
bool Reaches(const RectF& bounds, float scale, const RectF& visible)
{
    if (bounds.width < 0)
        return false;
    RectF b = ToPixels(bounds, scale);
    return b.x <= visible.x + visible.width + 1 && b.x + b.width >= visible.x - 1
        && b.y <= visible.y + visible.height + 1 && b.y + b.height >= visible.y - 1;
}

// Where a graphic may draw, in canvas units, given its object's rectangle. Images stay inside
// it. A text may run beyond it: by as much as its unwrapped width or its wrapped height exceed
// the rectangle, on either side (its placement decides which), and a line more for rounding.
// Other graphics are taken to draw anywhere, so what holds them is never left out.
RectF ExtentOf(const Component& c, const RectF& own)
{
    if (UiCast<UIImage>::From(&c))
        return own;
    if (const auto* t = UiCast<UIText>::From(&c)) {
        // A wrapped text breaks its lines at its width (a word wider than a line is cut), so
        // only an unwrapped one can run past its sides; its unwrapped width is measured only
        // then, since measuring it shapes the whole text as one line.
        float dx
            = (t->wrap ? 0.0f : std::max(0.0f, t->LayoutSizes(Axis::Horizontal).preferred - own.width)) + t->fontSize;
        float dy = std::max(0.0f, t->LayoutSizes(Axis::Vertical).preferred - own.height) + t->fontSize;
        if (!std::isfinite(dx) || !std::isfinite(dy))
            return kEverywhere;
        return { own.x - dx, own.y - dy, own.width + 2 * dx, own.height + 2 * dy };
    }
    return kEverywhere;
}

} // namespace

void Canvas::Awake()
{
    live_.push_back(this);
    SceneObject::AddLayoutReader();
    readsLayout_ = true;
    EventSystem::Install();
    Renderer::AddLayer(this);
    SetScreenSize(Screen::Size());
}

void Canvas::OnDestroy()
{
    std::erase(live_, this);
    if (std::exchange(readsLayout_, false))
        SceneObject::RemoveLayoutReader();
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

void Canvas::TakeLayoutTouches()
{
    // The notes of every canvas are taken at once (by the first to draw in a frame): the
    // canvases above a rectangle that changed, or an object whose children, components or
    // active flag changed, lay out at their next draw.
    static std::vector<SceneObject::LayoutTouch> touches;
    SceneObject::TakeLayoutTouches(touches);
    for (const auto& t : touches) {
        if (!t.object || (!t.structural && t.object->GetRect() == t.before))
            continue;
        for (const SceneObject* o = t.object; o; o = o->Parent())
            if (Canvas* canvas = o->GetComponent<Canvas>())
                canvas->touched_ = true;
    }
    touches.clear();
}

uint64_t Canvas::Digest(const Watched& w)
{
    LayoutHash hash;
    if (w.source)
        w.source->HashLayoutInput(hash);
    if (w.controller)
        w.controller->HashLayoutInput(hash);
    return hash.Value();
}

bool Canvas::Changed(const std::vector<Watched>& watched)
{
    // The components lie all over the heap: each is fetched a few checks ahead, and a text's
    // characters once its string is in, so that the fetches overlap.
    const size_t n = watched.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 16 < n) {
            const Watched& ahead = watched[i + 16];
            __builtin_prefetch(ahead.component.Raw());
            __builtin_prefetch(ahead.text);
        }
        if (i + 8 < n)
            if (const std::string* text = watched[i + 8].text)
                __builtin_prefetch(text->data());
        const Watched& w = watched[i];
        const Component* c = w.component.Get();
        if (!c || c->enabled != w.enabled || Digest(w) != w.digest)
            return true;
    }
    return false;
}

bool Canvas::LayoutStale() const
{
    if (!laidOut_ || touched_ || freedSeen_ != SceneObject::FreedCount() || laidOutScale_ != scaleFactor
        || laidOutScreen_ != screenSize_)
        return true;
    if (Changed(watched_))
        return true;
    // The texts only once a layout input changed somewhere since they were last looked at:
    // their inputs change only through LayoutInput, which counts every change.
    const uint64_t inputs = LayoutInputs::Generation();
    if (inputs == inputsSeen_)
        return false;
    if (Changed(tracked_))
        return true;
    inputsSeen_ = inputs;
    return false;
}

void Canvas::RebuildLayout()
{
    if (!HasObject())
        return;
    // Inputs changed from here on are looked at again at the next check.
    const uint64_t inputs = LayoutInputs::Generation();
    {
        SceneObject::LayoutHold hold;
        // A pass reads the sizes that fitters below a group left in the pass before (a wrapped
        // text in a column grows only once it knows its width), so passes run until one changes
        // nothing. Three settle every nesting the templates make; the bound keeps a layout that
        // never settles from costing more.
        uint64_t before = LayoutSignature();
        for (int pass = 0; pass < kMaxLayoutPasses; ++pass) {
            LayoutRebuilder::Rebuild(Object());
            uint64_t after = LayoutSignature();
            if (after == before)
                break;
            before = after;
        }
        // What the layout left, for drawing and for telling when it must run again.
        nodes_.clear();
        watched_.clear();
        tracked_.clear();
        Survey(Object(), CanvasRect());
    }
    // Changes made by hooks during the passes (a scroll view keeping its content in view) are
    // in the layout just made; what is noted from here on is new.
    TakeLayoutTouches();
    touched_ = false;
    laidOut_ = true;
    freedSeen_ = SceneObject::FreedCount();
    inputsSeen_ = inputs;
    laidOutScale_ = scaleFactor;
    laidOutScreen_ = screenSize_;
}

void Canvas::Survey(SceneObject& object, const RectF& parent)
{
    // The canvas's own object: its components are watched, its children placed in the canvas
    // rectangle; it is drawn over the whole screen and is no node.
    bool root = &object == &Object();
    if (!root && !object.ActiveSelf())
        return;
    size_t at = nodes_.size();
    RectF own = root ? parent : object.HasRect() ? object.GetRect().Compute(parent) : parent;
    if (!root) {
        if (object.HasRect())
            object.GetRect().computed = own;
        nodes_.push_back({ &object, own, kNothing, 0, 0, kNothing });
    }
    RectF bounds = kNothing;
    for (const auto& c : object.Components()) {
        const auto* source = UiCast<LayoutSource>::From(c.get());
        const auto* controller = UiCast<LayoutController>::From(c.get());
        if (source || controller) {
            const auto* text = UiCast<UIText>::From(c.get());
            Watched w { Handle<Component>(c.get()), source, controller, 0, c->enabled,
                text ? &text->text.Get() : nullptr };
            w.digest = Digest(w);
            // A text's inputs are all LayoutInputs (a kind derived from it might add others).
            const Component& component = *c;
            bool tracked = text && !controller && typeid(component) == typeid(UIText);
            (tracked ? tracked_ : watched_).push_back(std::move(w));
        }
        if (UiCast<Graphic>::From(c.get()))
            bounds = Union(bounds, ExtentOf(*c, own));
    }
    size_t runStart = 0, inRun = 0;
    for (const auto& child : object.Children()) {
        size_t first = nodes_.size();
        Survey(*child, own);
        if (nodes_.size() == first)
            continue;
        bounds = Union(bounds, nodes_[first].bounds);
        if (inRun == kRun)
            inRun = 0;
        if (inRun++ == 0) {
            runStart = first;
            nodes_[runStart].run = kNothing;
        }
        nodes_[runStart].run = Union(nodes_[runStart].run, nodes_[first].bounds);
        nodes_[runStart].runEnd = static_cast<uint32_t>(nodes_.size());
    }
    if (!root) {
        nodes_[at].bounds = bounds;
        nodes_[at].end = static_cast<uint32_t>(nodes_.size());
    }
}

void Canvas::DrawNode(size_t& at, UiPainter& painter, float scale)
{
    const Node& node = nodes_[at];
    size_t end = node.end;
    // A subtree that draws nothing inside the screen and the clip is not visited: a long
    // list under a mask costs what it shows.
    if (!Reaches(node.bounds, scale, painter.Visible())) {
        at = end;
        return;
    }
    SceneObject& object = *node.object;
    RectF pixels = ToPixels(node.own, scale);
    bool masked = false;
    for (const auto& c : object.Components()) {
        if (!c->enabled)
            continue;
        if (auto* g = UiCast<Graphic>::From(c.get())) {
            g->DrawGraphic(painter, pixels, scale);
            g->drawnIn_ = draws_;
            drawing_.emplace_back(g);
        } else if (UiCast<RectMask>::From(c.get())) {
            masked = true;
        }
    }
    ++at;
    if (at == end)
        return;
    std::optional<RectF> saved;
    if (masked)
        saved = painter.PushClip(pixels);
    while (at < end) {
        const Node& child = nodes_[at];
        if (child.runEnd != 0 && !Reaches(child.run, scale, painter.Visible()))
            at = child.runEnd;
        else
            DrawNode(at, painter, scale);
    }
    if (masked)
        painter.RestoreClip(saved);
}

void Canvas::Draw(RenderDevice& device)
{
    if (!IsActiveAndEnabled())
        return;
    Vec2 size = device.ScreenSize();
    if (size != screenSize_)
        SetScreenSize(size);
    // The layout runs only when something it depends on may have changed since the last pass.
    TakeLayoutTouches();
    if (LayoutStale()) {
        RebuildLayout();
        ++drawLayouts_;
    }
    SceneObject::LayoutHold hold; // Graphics read rectangles; they change none.
    ++draws_;
    UiPainter painter(device, screenSize_.y);
    float s = Scale();
    SceneObject& root = Object();
    for (const auto& c : root.Components())
        if (auto* g = UiCast<Graphic>::From(c.get()); g && c->enabled) {
            g->DrawGraphic(painter, { 0, 0, screenSize_.x, screenSize_.y }, s);
            g->drawnIn_ = draws_;
            drawing_.emplace_back(g);
        }
    for (size_t at = 0; at < nodes_.size();) {
        const Node& child = nodes_[at];
        if (child.runEnd != 0 && !Reaches(child.run, s, painter.Visible()))
            at = child.runEnd;
        else
            DrawNode(at, painter, s);
    }
    device.SetClip(std::nullopt);
    // Graphics drawn last time and not now are told so (texts give their pixels back).
    for (const Handle<Graphic>& h : drawn_)
        if (Graphic* g = h.Get(); g && g->drawnIn_ != draws_)
            g->OnOutOfSight();
    drawn_.swap(drawing_);
    drawing_.clear();
}

} // namespace norvash
