/*
 * Shows a panel over the game with three tabs: logged network frames, the GUI node tree and the
 * world objects, and outlines the chosen node or object. TakeInput must run before the game reads
 * input: it records the keys, text and pointer for the panel in static state and takes them out of
 * the input. Update then works through that record, rebuilds rows_ when it is stale and copies the
 * visible part into a fixed pool of row widgets, while Draw adds the outlines. The selection is
 * kept by identity, since row indices change with each rebuild.
 */
#include "core/Inspector.h"

#include "core/InspectorLog.h"
#include "core/Main.h"
#include "engine/input/Input.h"
#include "engine/input/InputEvent.h"
#include "engine/loop/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiGeometry.h"
#include "gui/GUINode.h"
#include "net/PacketText.h"
#include "world/WorldCamera.h"
#include "world/WorldObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <typeinfo>

namespace norvash {

namespace {

// Canvas units.
constexpr float kRowHeight = 17;
constexpr float kFontSize = 12.5f;
constexpr float kTabBar = 30;
constexpr float kFilterRow = 24;
constexpr float kDetails = 92;
// Build makes this many row widgets once, and VisibleRows is clamped to it, so a list taller than
// 80 * 17 = 1360 units leaves the rest blank.
constexpr int kMaxVisibleRows = 80;
// Rows of a list longer than this are cut, so that a server with endless nodes or objects
// cannot make a refresh unbounded.
constexpr size_t kMaxRows = 5000;
// The GUI and World tabs look at the scene again this often, in real seconds.
constexpr double kRefreshSeconds = 0.25;

const Color kPanel { 0.05f, 0.06f, 0.08f, 1 };
const Color kBar { 0.11f, 0.13f, 0.17f, 1 };
const Color kTabOn { 0.23f, 0.51f, 0.96f, 1 };
const Color kTabOff { 0.16f, 0.18f, 0.23f, 1 };
const Color kText { 0.9f, 0.92f, 0.95f, 1 };
const Color kDim { 0.55f, 0.58f, 0.64f, 1 };
const Color kIn { 0.68f, 0.82f, 1, 1 };
const Color kOut { 1, 0.83f, 0.58f, 1 };
const Color kError { 1, 0.36f, 0.36f, 1 };
const Color kSelected { 0.23f, 0.51f, 0.96f, 0.45f };
const Color kHovered { 1, 1, 1, 0.12f };
const Color kOutlineSelected { 0.2f, 0.85f, 1, 1 };
const Color kOutlineHovered { 1, 0.85f, 0.2f, 1 };

const char* const kTabNames[] = { "Packets", "GUI", "World" };

// A rectangle between two anchor points, moved by offsets in canvas units (pivot at the
// bottom left).
void Place(SceneObject& object, Vec2 anchorMin, Vec2 anchorMax, Vec2 offsetMin, Vec2 offsetMax)
{
    Rect& r = object.GetRect();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.pivot = { 0, 0 };
    r.anchoredPosition = offsetMin;
    // The size is added to the span between the anchors. With anchors 0 and 1 and offsets 6 and -6
    // it is -12, which leaves a margin of 6 on both sides.
    r.sizeDelta = offsetMax - offsetMin;
}

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}

std::string PixelsText(const RectF& r)
{
    // From the top left of the screen, as a person measures a screenshot.
    char text[96];
    // Screen rectangles count y upward. On a screen 600 high, a rectangle at y 100 with height 50
    // has its top 600 - 100 - 50 = 450 pixels down.
    std::snprintf(text, sizeof text, "%d,%d %dx%d", static_cast<int>(std::lround(r.x)),
        static_cast<int>(std::lround(static_cast<float>(Screen::Height()) - r.y - r.height)),
        static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height)));
    return text;
}

// The same flip as in PixelsText, kept in floats for the outlines that Draw fills.
RectF TopLeft(const RectF& upward)
{
    return { upward.x, static_cast<float>(Screen::Height()) - upward.y - upward.height, upward.width, upward.height };
}

// Looks the name up by the node's run-time type; a type the registry does not know is shown as a
// plain GUINode.
std::string KindOf(const GUINode& node)
{
    const ComponentType* type = ComponentRegistry::Find(typeid(node));
    return type ? type->name : "GUINode";
}

// Null while there is no controller or no canvas; WalkTree then visits nothing and the GUI tab is
// empty.
GUINode* RootNode()
{
    if (!Main::instance)
        return nullptr;
    Canvas* canvas = Main::instance->canvas.Get();
    return canvas ? canvas->Object().GetComponent<GUINode>() : nullptr;
}

// Every node below the root in depth-first order, with its depth among nodes.
template <class Visit> void WalkNodes(SceneObject& object, int depth, const Visit& visit)
{
    for (const auto& child : object.Children()) {
        if (child->IsDestroyed())
            continue;
        GUINode* node = child->GetComponent<GUINode>();
        // A false from visit ends the walk of this node's subtree and its later siblings only. The
        // loops further up go on, so a visitor that wants to stop has to return false again, as
        // the row limit in RebuildGui does.
        if (node && !visit(*node, depth))
            return;
        // An object without a node is passed through at the same depth: a node, a plain object and
        // a node inside one another give depths 0 and 1, not 0 and 2.
        WalkNodes(*child, node ? depth + 1 : depth, visit);
    }
}

template <class Visit> void WalkTree(const Visit& visit)
{
    GUINode* root = RootNode();
    SceneObject* content = root ? root->contentNode.Get() : nullptr;
    if (content)
        WalkNodes(*content, 0, visit);
}

std::string AnimationOf(const WorldObject& object)
{
    if (!object.data || !object.animation)
        return "-";
    // The object holds its animation without a name, so the name is found by comparing addresses
    // with the animations of its sheet. An animation that is not among them gives a question mark.
    for (const std::string& name : object.data->GetAnimations())
        if (&object.data->GetAnimation(name) == object.animation.get())
            return name;
    return "?";
}

std::string SheetOf(const WorldObject& object)
{
    // A view that is set while there is no data yet is shown as loading; with neither, the result
    // is a bare dash.
    const Value* view = object.Stored("view");
    std::string name = view && !view->IsNull() ? view->ToString() : "-";
    if (!object.data)
        return name + (view && !view->IsNull() ? " (loading)" : "");
    return name + (object.data->hasFront ? " (front/back)" : " (angles)");
}

// The screen rectangle of an object's sprite, y upward; false when it shows none.
bool ObjectPixels(const WorldObject& object, RectF& out)
{
    const SpriteRenderer* renderer = object.renderer.Get();
    const Camera* camera = Camera::Main();
    if (!renderer || !renderer->sprite || !camera || !object.Object().ActiveInHierarchy())
        return false;
    const SceneObject& drawn = renderer->Object();
    RectF bounds = renderer->sprite.WorldBounds();
    const Vec3 scale = drawn.WorldScale();
    float x0 = bounds.x * scale.x, x1 = (bounds.x + bounds.width) * scale.x;
    // Mirrors around the sprite's origin, which swaps the edges: -1 and 2 become 1 and -2. The
    // minimum and absolute values below turn them back into a rectangle with its left edge at the
    // smaller x and a positive width.
    if (renderer->flipX) {
        x0 = -x0;
        x1 = -x1;
    }
    const float y0 = bounds.y * scale.y, y1 = (bounds.y + bounds.height) * scale.y;
    const Vec3 at = drawn.WorldPosition();
    const Vec3 a = camera->WorldToScreen({ at.x + x0, at.y + y0, at.z });
    const Vec3 b = camera->WorldToScreen({ at.x + x1, at.y + y1, at.z });
    // Written as a negation so that a NaN depth is refused too. An infinite or NaN coordinate
    // carries over into the sum, so one test covers all four.
    if (!(a.z > 0) || !std::isfinite(a.x + a.y + b.x + b.y))
        return false;
    out = { std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y) };
    return true;
}

// Adds one line per entry of an object's visual data, going down into nested maps. These rows
// carry the object's id but leave isObject unset, so a click on one selects the object, while
// Refresh and SelectObject look for the object's own line.
void TreeRows(const ValueMap& map, int depth, std::vector<Inspector::Row>& rows, uint32_t id)
{
    for (const auto& entry : map) {
        // Tested for each entry, so the limit also holds inside nested maps.
        if (rows.size() >= kMaxRows)
            return;
        Inspector::Row row;
        row.objectId = id;
        row.color = kDim;
        const std::string indent(static_cast<size_t>(2 + depth * 2), ' ');
        if (const ValueMap* child = entry.value.TryAs<ValueMap>()) {
            row.text = indent + entry.key;
            rows.push_back(std::move(row));
            TreeRows(*child, depth + 1, rows, id);
            continue;
        }
        // By default dump throws on text that is not valid UTF-8. With replace, bad bytes become
        // replacement characters and the row can still be shown. The indent of -1 keeps the value
        // on one line.
        row.text = indent + entry.key + " = "
            + PacketText::ToJson(entry.value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        rows.push_back(std::move(row));
    }
}

} // namespace

// --- Opening, closing and the frame's input ---

Inspector::FrameInput Inspector::input_;

// Opening only starts the log; the panel itself is made at the end of TakeInput. Closing destroys
// the panel but leaves the tab, the filter and the log as they are, so that reopening goes on from
// there. Reset is the call that clears them.
void Inspector::SetOpen(bool open)
{
    if (open == open_)
        return;
    open_ = open;
    if (open) {
        InspectorLog::Instance().Start();
        return;
    }
    // A press that began on the panel must not stay owned once the panel is gone.
    ownsPress_ = false;
    if (Inspector* inspector = instance_.Get())
        inspector->Object().Destroy();
    instance_.Reset();
}

// Closes first, then clears what SetOpen leaves behind. The clearing is done even when the
// inspector was already closed.
void Inspector::Reset()
{
    SetOpen(false);
    tab = Tab::Packets;
    filter.clear();
    input_ = FrameInput {};
    InspectorLog::Instance().Reset();
}

void Inspector::Create()
{
    SceneObject& root = Scene::CreateObject("Inspector");
    Canvas& canvas = root.AddComponent<Canvas>();
    canvas.sortOrder = kSortOrder;
    Inspector& inspector = root.AddComponent<Inspector>();
    // Set before Build, because Build calls Layout, which passes the scale on to this canvas.
    inspector.canvas_ = &canvas;
    instance_ = Handle<Inspector>(&inspector);
    inspector.Build();
}

// Decides once per frame which input belongs to the panel. Closed and without F12 it returns at
// once and leaves the input state untouched. Otherwise the order matters: the input is recorded,
// ownership is decided, and only then does Strip empty the state it was read from.
void Inspector::TakeInput()
{
    const bool toggle = Input::GetKeyDown(KeyCode::F12);
    if (!open_ && !toggle) [[likely]]
        return;
    if (toggle)
        SetOpen(!open_);
    // The frame in which it closes is still its own: the F12 press must not reach the game.
    input_.keys.clear();
    input_.text.clear();
    input_.pressed = false;
    input_.wheel = 0;
    input_.position = Input::PointerPosition();
    for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) {
        const KeyCode key = static_cast<KeyCode>(i);
        // F12 has been acted on above; it is left out so that it is not handled twice.
        if (key != KeyCode::F12 && Input::GetKeyDown(key))
            input_.keys.push_back(key);
    }
    input_.text = Input::TextTyped();

    Inspector* inspector = instance_.Get();
    const bool overPanel = inspector && inspector->PanelPixels().Contains(input_.position);
    // The owner is settled at the press and kept until the release, so a drag that leaves the
    // panel stays with the panel, and one that enters it stays with the game. Outside the Packets
    // tab a press anywhere is taken, because a click on the game picks a node or an object there.
    if (Input::PointerDown())
        ownsPress_ = open_ && (overPanel || tab != Tab::Packets);
    // Copied before the release below ends the ownership, so that the release of an owned press is
    // withheld from the game as well.
    const bool pointerOwned = ownsPress_;
    if (pointerOwned && Input::PointerDown())
        input_.pressed = true;
    // The wheel has no press to follow; it goes by where the pointer is now.
    const bool wheelOwned = open_ && overPanel;
    if (wheelOwned)
        input_.wheel = Input::WheelDelta();
    // A pointer released and pressed again within the frame is still held, and its owner stays.
    if (Input::PointerUp() && !Input::PointerHeld())
        ownsPress_ = false;

    Strip(!pointerOwned, !wheelOwned);
    // Tests the handle and not only the toggle, so the panel is also made again when its object
    // has gone while the inspector was open.
    if (open_ && !instance_.Get())
        Create();
}

// Takes this frame's presses and typed text out of the input state, keeping what the game may
// still see: releases (a key whose press was reported must be reported released), the
// pointer's changes when they are the game's, and the wheel. The input state has no way to
// take one event back, so it is emptied and the kept changes are made again: a release is made
// by a press before the emptying and the release after it.
void Inspector::Strip(bool keepPointer, bool keepWheel)
{
    const bool down = Input::PointerDown();
    const bool up = Input::PointerUp();
    const bool held = Input::PointerHeld();
    const Vec2 upward = Input::PointerPosition();
    // Positions are read with y upward but injected with y downward: on a screen 600 high, y 100
    // goes in as 500.
    const Vec2 at { upward.x, Input::ScreenSize().y - upward.y };
    const float wheel = Input::WheelDelta();
    // Static so that its memory is reused from frame to frame; it is emptied at each call.
    static std::vector<KeyCode> released;
    released.clear();
    for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) {
        const KeyCode key = static_cast<KeyCode>(i);
        // Mouse0 is left to the pointer events below. A key released and pressed again within the
        // frame is down now, so no release is made for it.
        if (key != KeyCode::Mouse0 && Input::GetKeyUp(key) && !Input::GetKey(key))
            released.push_back(key);
    }
    auto key = [](KeyCode code, bool press) { Input::InjectKey(code, press); };
    auto pointer = [&at](InputEvent::Kind kind) { Input::InjectPointer(kind, at); };

    for (KeyCode code : released)
        key(code, true);
    // Puts the pointer back to where it was before this frame's change: up ahead of a press, down
    // ahead of a release. Without it, the event made after BeginFrame would find the pointer
    // already in its final state.
    if (keepPointer) {
        if (down && !up)
            pointer(InputEvent::Kind::PointerUp);
        else if (up && !down)
            pointer(InputEvent::Kind::PointerDown);
    }
    Input::BeginFrame();
    for (KeyCode code : released)
        key(code, false);
    if (keepPointer) {
        if (down && !up) {
            pointer(InputEvent::Kind::PointerDown);
        } else if (up && !down) {
            pointer(InputEvent::Kind::PointerUp);
        } else if (down && up) {
            // Released and pressed again, or pressed and released, within the frame.
            pointer(held ? InputEvent::Kind::PointerUp : InputEvent::Kind::PointerDown);
            // The second event leaves the pointer as it was found, down if held and up if not.
            pointer(held ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp);
        }
    }
    if (keepWheel && wheel != 0)
        Input::InjectWheel(wheel);
}

// --- Building ---

void Inspector::Awake()
{
    // The renderer is given a bare pointer to this component and calls Draw through it, so
    // OnDestroy has to take it back.
    Renderer::AddLayer(this);
}

void Inspector::OnDestroy()
{
    Renderer::RemoveLayer(this);
    // Compared first, so that the end of an old panel cannot drop the handle of a newer one.
    if (instance_.Get() == this)
        instance_.Reset();
}

// Makes all the widgets once. Later frames only move them, switch them on and off and change their
// texts and colours; the rows in particular are a pool that ShowRows fills with whatever part of
// the list is in view.
void Inspector::Build()
{
    auto widget = [](SceneObject& parent, const std::string& name, bool image, bool text) {
        Widget w;
        SceneObject& object = parent.AddChild(name);
        w.object = Handle<SceneObject>(&object);
        if (image) {
            UIImage& i = object.AddComponent<UIImage>();
            // Widgets take no ray casts by default; the panel's own image is the one exception,
            // set below. Presses on tabs and rows are found by rectangle in HandlePress instead.
            i.raycastTarget = false;
            w.image = Handle<UIImage>(&i);
        }
        if (text) {
            SceneObject& label = object.AddChild("Text");
            Place(label, { 0, 0 }, { 1, 1 }, { 6, 0 }, { -6, 0 });
            UIText& t = label.AddComponent<UIText>();
            t.fontSize = kFontSize;
            t.wrap = false;
            t.alignment = TextAnchor::MiddleLeft;
            t.color = kText;
            t.raycastTarget = false;
            w.text = Handle<UIText>(&t);
        }
        return w;
    };
    SceneObject& root = Object();
    panel_ = widget(root, "Panel", true, false);
    panel_.image->color = kPanel;
    // The panel covers what lies under it, for the game's ray casts (the world camera's press,
    // a script's click) as for the eye.
    panel_.image->raycastTarget = true;
    SceneObject& panel = *panel_.object;

    Widget bar = widget(panel, "TabBar", true, false);
    bar.image->color = kBar;
    Place(*bar.object, { 0, 1 }, { 1, 1 }, { 0, -kTabBar }, { 0, 0 });
    for (int i = 0; i < 3; ++i) {
        tabs_[i] = widget(*bar.object, kTabNames[i], true, true);
        // Tabs are 80 wide with gaps of 4: they span 4 to 84, 88 to 168 and 172 to 252. The hint
        // starts at 260 to stay clear of them.
        Place(*tabs_[i].object, { 0, 0 }, { 0, 1 }, { 4 + i * 84.0f, 4 }, { 4 + i * 84.0f + 80, -4 });
        tabs_[i].text->text = kTabNames[i];
        tabs_[i].text->alignment = TextAnchor::MiddleCenter;
    }
    hint_ = widget(*bar.object, "Hint", false, true);
    Place(*hint_.object, { 0, 0 }, { 1, 1 }, { 260, 0 }, { 0, 0 });
    hint_.text->alignment = TextAnchor::MiddleRight;
    hint_.text->color = kDim;
    hint_.text->text = "Tab: next tab   F12: close";

    filterBox_ = widget(panel, "Filter", true, true);
    filterBox_.image->color = kBar;
    Place(*filterBox_.object, { 0, 1 }, { 1, 1 }, { 4, -kTabBar - kFilterRow }, { -4, -kTabBar - 2 });

    list_ = widget(panel, "List", false, false);
    // Row texts do not wrap, so the mask cuts long ones at the edge of the list.
    list_.object->AddComponent<RectMask>();
    for (int i = 0; i < kMaxVisibleRows; ++i) {
        Widget row = widget(*list_.object, "Row", true, true);
        // Row i hangs i heights below the top of the list: row 2 spans -51 to -34.
        Place(*row.object, { 0, 1 }, { 1, 1 }, { 0, -(i + 1) * kRowHeight }, { 0, -i * kRowHeight });
        // The image is only the highlight; ShowRows enables it for the selected and the hovered
        // row.
        row.image->enabled = false;
        row.object->SetActive(false);
        rowWidgets_.push_back(row);
    }

    details_ = widget(panel, "Details", true, true);
    details_.image->color = kBar;
    Place(*details_.object, { 0, 0 }, { 1, 0 }, { 4, 4 }, { -4, kDetails });
    details_.text->wrap = true;
    details_.text->alignment = TextAnchor::UpperLeft;
    Place(details_.text->Object(), { 0, 0 }, { 1, 1 }, { 6, 4 }, { -6, -4 });

    // Keeps the first Update from taking the current tab for a change and resetting the view.
    shownTab_ = tab;
    // Layout comes before Refresh, which needs the height of the list to know how many rows fit.
    Layout();
    Refresh(true);
}

void Inspector::Layout()
{
    const Vec2 screen = Screen::Size();
    // One canvas unit per pixel up to a short side of 600, growing to 3 at 1800: 1920 by 1080
    // gives 1.8.
    const float scale = std::clamp(std::min(screen.x, screen.y) / 600.0f, 1.0f, 3.0f);
    const bool landscape = screen.x > screen.y;
    // Nothing moves while scale and orientation stay the same. The tab also affects the list's top
    // edge but is not compared here, so code that changes the tab sets scale_ to 0, a value the
    // clamp above cannot give, to force a new layout.
    if (scale == scale_ && landscape == landscape_ && canvas_)
        return;
    scale_ = scale;
    landscape_ = landscape;
    if (canvas_)
        canvas_->scaleFactor = scale;
    // Beside the game in a wide window, under it in a tall one: the game stays in view.
    if (landscape)
        Place(*panel_.object, { 0.5f, 0 }, { 1, 1 }, { 0, 0 }, { 0, 0 });
    else
        Place(*panel_.object, { 0, 0 }, { 1, 0.5f }, { 0, 0 }, { 0, 0 });
    // In the Packets tab the list starts 30 + 24 + 4 = 58 units down, below the filter box; in the
    // others, where the box is hidden, it starts at 32.
    const float top = kTabBar + (tab == Tab::Packets ? kFilterRow + 4 : 2);
    Place(*list_.object, { 0, 0 }, { 1, 1 }, { 4, kDetails + 4 }, { -4, -top });
}

RectF Inspector::PanelPixels() const
{
    SceneObject* panel = panel_.object.Get();
    return panel ? UiGeometry::PixelRectOf(*panel) : RectF {};
}

int Inspector::VisibleRows() const
{
    SceneObject* list = list_.object.Get();
    if (!list)
        return 0;
    // Measured in canvas units like kRowHeight, so the scale does not matter. Only whole rows
    // count: a height of 400 gives 23.
    const RectF r = UiGeometry::CanvasRectOf(*list);
    return std::clamp(static_cast<int>(r.height / kRowHeight), 0, kMaxVisibleRows);
}

// --- Each frame ---

void Inspector::Update()
{
    if (!open_)
        return;
    // The tab can be changed from several places; this is where the view catches up, with the
    // scroll position and selected row reset. SelectNode and SelectObject set shownTab_
    // themselves, so that the selection they make is not cleared here.
    if (tab != shownTab_) {
        shownTab_ = tab;
        scale_ = 0;
        first_ = 0;
        selected_ = -1;
        hovered_ = -1;
        stickToEnd_ = true;
        Refresh(true);
    }
    // The layout has to be current before the input is handled, as presses are tested against
    // widget rectangles. Rows are shown last, after input and refresh have settled what is in
    // them.
    Layout();
    HandleInput();
    Refresh(false);
    ShowRows();
}

void Inspector::HandleInput()
{
    // Keys go before text, so a Backspace and a letter typed in the same frame remove the old
    // character and then add the new one. Each part of the record is cleared once used, so it
    // cannot act twice.
    for (KeyCode key : input_.keys)
        HandleKey(key);
    input_.keys.clear();
    if (!input_.text.empty() && tab == Tab::Packets) {
        filter += input_.text;
        Refresh(true);
    }
    input_.text.clear();
    if (input_.wheel != 0) {
        // Three rows per unit of wheel; a positive delta moves towards the start of the list.
        Scroll(static_cast<int>(std::lround(-input_.wheel * 3)));
        input_.wheel = 0;
    }
    if (input_.pressed) {
        input_.pressed = false;
        HandlePress(input_.position);
    }
    // Read live rather than from the record, which holds still when TakeInput returns early.
    hovered_ = RowAt(Input::PointerPosition());
}

void Inspector::HandleKey(KeyCode key)
{
    switch (key) {
    case KeyCode::Tab:
        SelectTab(static_cast<Tab>((static_cast<int>(tab) + 1) % 3));
        break;
    case KeyCode::Backspace:
        if (tab == Tab::Packets && !filter.empty()) {
            // One character, not one byte, of UTF-8.
            size_t end = filter.size() - 1;
            // Continuation bytes have the form 10xxxxxx. For a character stored as C3 A9 the loop
            // steps back from A9 to C3, and the erase removes both bytes.
            while (end > 0 && (static_cast<unsigned char>(filter[end]) & 0xC0) == 0x80)
                --end;
            filter.erase(end);
            Refresh(true);
        }
        break;
    case KeyCode::Escape:
        if (tab == Tab::Packets) {
            filter.clear();
            Refresh(true);
        }
        break;
    case KeyCode::UpArrow:
        MoveSelection(-1);
        break;
    case KeyCode::DownArrow:
        MoveSelection(1);
        break;
    case KeyCode::PageUp:
        // A page is one row less than what is visible, so one row stays as a landmark: 23 visible
        // rows move by 22. The minimum of 1 keeps the key working in a very low list.
        Scroll(-std::max(1, VisibleRows() - 1));
        break;
    case KeyCode::PageDown:
        Scroll(std::max(1, VisibleRows() - 1));
        break;
    case KeyCode::Home:
        // More than enough to reach the end; Scroll clamps it.
        Scroll(-static_cast<int>(rows_.size()));
        break;
    case KeyCode::End:
        Scroll(static_cast<int>(rows_.size()));
        break;
    case KeyCode::Return:
    case KeyCode::KeypadEnter:
        if (tab == Tab::Gui)
            ShowMessagesOfSelection();
        break;
    default:
        break;
    }
}

void Inspector::HandlePress(Vec2 position)
{
    // TakeInput records presses outside the panel only for the GUI and World tabs; in the Packets
    // tab they go to the game.
    if (!PanelPixels().Contains(position)) {
        // A click on the game's screen picks what is under it.
        if (tab == Tab::Gui) {
            if (GUINode* node = NodeAt(position))
                SelectNode(*node);
        } else if (tab == Tab::World) {
            const Material* pickable = Main::instance ? Main::instance->defaultMaterial : nullptr;
            if (WorldObject* object = WorldCamera::Pick(WorldCamera::Calc(position), pickable))
                SelectObject(object->id);
        }
        return;
    }
    for (int i = 0; i < 3; ++i)
        if (SceneObject* t = tabs_[i].object.Get(); t && UiGeometry::PixelRectOf(*t).Contains(position)) {
            SelectTab(static_cast<Tab>(i));
            return;
        }
    if (const int row = RowAt(position); row >= 0) {
        SelectIndex(row);
        return;
    }
    // Reached only when neither a tab nor a row was hit.
    if (SceneObject* d = details_.object.Get(); d && tab == Tab::Gui && UiGeometry::PixelRectOf(*d).Contains(position))
        ShowMessagesOfSelection();
}

int Inspector::RowAt(Vec2 position) const
{
    SceneObject* list = list_.object.Get();
    if (!list || !UiGeometry::PixelRectOf(*list).Contains(position))
        return -1;
    const int visible = VisibleRows();
    for (int i = 0; i < visible && i < static_cast<int>(rowWidgets_.size()); ++i) {
        SceneObject* row = rowWidgets_[static_cast<size_t>(i)].object.Get();
        if (row && row->ActiveSelf() && UiGeometry::PixelRectOf(*row).Contains(position)) {
            const int index = first_ + i;
            // Gives an index into rows_, not the widget's number: widget 3 with first_ at 40 is
            // row 43. The widgets still show the last ShowRows, so a list that has become shorter
            // since then is caught by the bound.
            return index < static_cast<int>(rows_.size()) ? index : -1;
        }
    }
    return -1;
}

GUINode* Inspector::NodeAt(Vec2 position) const
{
    // The last node in drawing order whose rectangle holds the point: the one drawn on top.
    GUINode* found = nullptr;
    WalkTree([&](GUINode& node, int) {
        if (node.Object().ActiveInHierarchy() && UiGeometry::PixelRectOf(node.Object()).Contains(position))
            found = &node;
        return true;
    });
    return found;
}

void Inspector::SelectTab(Tab next)
{
    // Only notes the choice; Update compares it with shownTab_ and does the rest.
    tab = next;
}

void Inspector::SelectIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(rows_.size()))
        return;
    selected_ = index;
    const Row& row = rows_[static_cast<size_t>(index)];
    // What the row stands for is stored beside its index, because Refresh replaces the rows and
    // finds the selection again by these values.
    selectedSerial_ = row.serial;
    selectedNode_ = row.node;
    // isObject is tested as well, so that an object with id 0 can be selected.
    if (row.isObject || row.objectId != 0) {
        const bool changed = !hasSelectedObject_ || selectedObject_ != row.objectId;
        selectedObject_ = row.objectId;
        hasSelectedObject_ = true;
        // Only the selected object has its visual data unfolded, so a new choice changes the rows.
        // Refresh rebuilds rows_ and may move selected_; the reference row must not be used after
        // it.
        if (changed && tab == Tab::World)
            Refresh(true);
    }
    // The selected row in view.
    const int visible = std::max(1, VisibleRows());
    // Scrolls no further than needed: with 20 visible rows from 0, selecting row 25 makes row 6
    // the first.
    if (selected_ < first_)
        first_ = selected_;
    else if (selected_ >= first_ + visible)
        first_ = selected_ - visible + 1;
    // Choosing the last row makes the packet list follow new frames; choosing another one holds it
    // still.
    stickToEnd_ = selected_ == static_cast<int>(rows_.size()) - 1;
    UpdateDetails();
}

void Inspector::SelectNode(const GUINode& node)
{
    selectedNode_ = Handle<GUINode>(const_cast<GUINode*>(&node));
    if (tab != Tab::Gui) {
        tab = Tab::Gui;
        shownTab_ = Tab::Gui;
        scale_ = 0;
    }
    Refresh(true);
    // A node without a row, for example one past kMaxRows, gets no selected line but stays the
    // selected node for the details and the outline.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].node.Get() == &node) {
            SelectIndex(static_cast<int>(i));
            return;
        }
}

void Inspector::SelectObject(uint32_t id)
{
    // Set before the Refresh, so that the rebuilt rows already hold this object's visual data and
    // SelectIndex finds nothing changed and does not rebuild again.
    selectedObject_ = id;
    hasSelectedObject_ = true;
    if (tab != Tab::World) {
        tab = Tab::World;
        shownTab_ = Tab::World;
        scale_ = 0;
    }
    Refresh(true);
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].isObject && rows_[i].objectId == id) {
            SelectIndex(static_cast<int>(i));
            return;
        }
}

void Inspector::MoveSelection(int step)
{
    if (rows_.empty())
        return;
    // With nothing selected, Down starts before the first row and Up after the last: in a list of
    // 10, Down gives 0 and Up gives 9.
    const int from = selected_ < 0 ? (step > 0 ? -1 : static_cast<int>(rows_.size())) : selected_;
    SelectIndex(std::clamp(from + step, 0, static_cast<int>(rows_.size()) - 1));
}

void Inspector::Scroll(int rows)
{
    const int visible = VisibleRows();
    // The highest first row that still fills the list: 100 rows with 23 visible give 77, and a
    // list that fits gives 0. Scrolling there turns on following of new frames, scrolling away
    // turns it off.
    const int last = std::max(0, static_cast<int>(rows_.size()) - visible);
    first_ = std::clamp(first_ + rows, 0, last);
    stickToEnd_ = first_ == last;
}

void Inspector::ShowMessagesOfSelection()
{
    GUINode* node = selectedNode_.Get();
    if (!node)
        return;
    // The node's id becomes the filter, so the Packets tab shows the frames that match it once
    // Update has seen the change of tab.
    filter = node->GetId();
    tab = Tab::Packets;
}

// --- Rows ---

void Inspector::Refresh(bool force)
{
    const InspectorLog& log = InspectorLog::Instance();
    bool due = force;
    // The packet list is rebuilt only when the log or the filter has changed. The scene gives no
    // such sign here, so the other tabs go by the clock.
    if (tab == Tab::Packets)
        due = due || log.Version() != shownVersion_ || filter != shownFilter_;
    else
        due = due || Time::RealTime() >= nextRefresh_;
    if (!due)
        return;
    nextRefresh_ = Time::RealTime() + kRefreshSeconds;
    if (tab == Tab::Packets)
        RebuildPackets();
    else if (tab == Tab::Gui)
        RebuildGui();
    else
        RebuildWorld();

    // The selection follows what it stands for.
    selected_ = -1;
    // If nothing matches, selected_ stays -1 but the stored serial, node or id is kept, so the
    // selection returns when its row does, for instance after the filter is cleared.
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        // A serial of 0 means no frame is selected. A row whose node is gone is refused first, as
        // its empty handle would equal an empty selection.
        const bool match = tab == Tab::Packets ? selectedSerial_ != 0 && row.serial == selectedSerial_
            : tab == Tab::Gui                  ? row.node.Get() && row.node.Get() == selectedNode_.Get()
                                               : row.isObject && hasSelectedObject_ && row.objectId == selectedObject_;
        if (match) {
            selected_ = static_cast<int>(i);
            break;
        }
    }
    const int visible = VisibleRows();
    const int last = std::max(0, static_cast<int>(rows_.size()) - visible);
    // Following the end applies to packets only; the other tabs keep their position, clamped in
    // case the list became shorter.
    first_ = stickToEnd_ && tab == Tab::Packets ? last : std::clamp(first_, 0, last);
    UpdateDetails();
}

void Inspector::RebuildPackets()
{
    const InspectorLog& log = InspectorLog::Instance();
    shownVersion_ = log.Version();
    shownFilter_ = filter;
    rows_.clear();
    for (const InspectorLog::Entry& entry : log.Entries()) {
        if (!InspectorLog::Matches(entry, filter))
            continue;
        Row row;
        row.serial = entry.serial;
        // The list shows the start of a line; the details show it whole.
        row.text = entry.line.size() > 400 ? entry.line.substr(0, 400) + "..." : entry.line;
        // Only these errors are written on the line. The others still turn it red, and the details
        // give their text.
        if (!entry.error.empty() && entry.direction == PacketDirection::FromServer && entry.type != 0)
            row.text += "   <- " + entry.error;
        row.color = !entry.error.empty() ? kError : entry.direction == PacketDirection::FromServer ? kIn : kOut;
        rows_.push_back(std::move(row));
    }
}

void Inspector::RebuildGui()
{
    rows_.clear();
    const InspectorLog& log = InspectorLog::Instance();
    WalkTree([&](GUINode& node, int depth) {
        if (rows_.size() >= kMaxRows)
            return false;
        Row row;
        row.node = Handle<GUINode>(&node);
        const std::string id = node.GetId();
        const std::string* type = log.TemplateOf(id);
        const bool active = node.Object().ActiveInHierarchy();
        row.text = std::string(static_cast<size_t>(depth * 2), ' ') + id + "   " + KindOf(node) + "   "
            + (type ? *type : "-") + "   " + (active ? "" : "inactive   ")
            + PixelsText(UiGeometry::PixelRectOf(node.Object()));
        row.color = active ? kText : kDim;
        rows_.push_back(std::move(row));
        return true;
    });
}

void Inspector::RebuildWorld()
{
    rows_.clear();
    std::vector<uint32_t> ids;
    ids.reserve(WorldObject::objects.size());
    for (const auto& [id, object] : WorldObject::objects)
        ids.push_back(id);
    // Sorted so that objects keep their order between refreshes, whatever order the map gives.
    std::sort(ids.begin(), ids.end());
    for (uint32_t id : ids) {
        if (rows_.size() >= kMaxRows)
            break;
        const WorldObject* object = WorldObject::objects[id];
        if (!object || object->Object().IsDestroyed())
            continue;
        const Vec3 at = object->Object().transform.localPosition;
        Row row;
        row.isObject = true;
        row.objectId = id;
        // Subtracting z from 0.0f, rather than negating it, keeps a zero from being printed as
        // -0.00.
        row.text = "obj" + std::to_string(id) + "   " + SheetOf(*object) + "   " + AnimationOf(*object) + "   at "
            + Number(at.x) + ", " + Number(at.y) + ", " + Number(0.0f - at.z) + "   "
            + (object->show ? "shown" : "faded");
        row.color = object->show ? kText : kDim;
        rows_.push_back(std::move(row));
        if (hasSelectedObject_ && id == selectedObject_ && object->visualData)
            TreeRows(*object->visualData, 0, rows_, id);
    }
}

void Inspector::ShowRows()
{
    for (int i = 0; i < 3; ++i)
        if (UIImage* image = tabs_[i].image.Get())
            image->color = static_cast<int>(tab) == i ? kTabOn : kTabOff;
    if (SceneObject* f = filterBox_.object.Get()) {
        f->SetActive(tab == Tab::Packets);
        if (UIText* t = filterBox_.text.Get()) {
            // The bar at the end is a drawn cursor and not part of the filter.
            std::string shown = filter.empty() ? "type part of a key path to filter" : filter + "|";
            if (t->text != shown)
                t->text = std::move(shown);
            t->color = filter.empty() ? kDim : kText;
        }
    }
    const int visible = VisibleRows();
    for (int i = 0; i < static_cast<int>(rowWidgets_.size()); ++i) {
        Widget& w = rowWidgets_[static_cast<size_t>(i)];
        SceneObject* object = w.object.Get();
        if (!object)
            continue;
        // Widget i shows row first_ + i. State and text are written only when they differ, as this
        // runs every frame.
        const int index = first_ + i;
        const bool shown = i < visible && index < static_cast<int>(rows_.size());
        if (object->ActiveSelf() != shown)
            object->SetActive(shown);
        if (!shown)
            continue;
        const Row& row = rows_[static_cast<size_t>(index)];
        if (UIText* t = w.text.Get()) {
            if (t->text != row.text)
                t->text = row.text;
            t->color = row.color;
        }
        if (UIImage* image = w.image.Get()) {
            const bool mark = index == selected_ || index == hovered_;
            image->enabled = mark;
            // The selection's colour wins when the selected row is also hovered.
            image->color = index == selected_ ? kSelected : kHovered;
        }
    }
    UpdateDetails();
}

const std::string& Inspector::DetailsText() const
{
    return details_Text_;
}

// Called from Refresh, SelectIndex and ShowRows, thus at least once a frame, and builds the text
// anew each time; the comparison at the end keeps an unchanged text from being set again.
void Inspector::UpdateDetails()
{
    std::string text;
    const Row* row = selected_ >= 0 && selected_ < static_cast<int>(rows_.size())
        ? &rows_[static_cast<size_t>(selected_)]
        : nullptr;
    if (tab == Tab::Packets) {
        const InspectorLog::Entry* entry = nullptr;
        // Looked up by serial, because the row holds only a shortened copy of the line. If the log
        // no longer has the entry, the count of frames is shown instead.
        if (row)
            for (const auto& e : InspectorLog::Instance().Entries())
                if (e.serial == row->serial)
                    entry = &e;
        text = entry ? entry->line + (entry->error.empty() ? "" : "\nerror: " + entry->error)
                     : std::to_string(rows_.size()) + " frames shown of the last "
                + std::to_string(InspectorLog::kMaxEntries) + "; click one to read it whole";
    } else if (tab == Tab::Gui) {
        // Goes by the stored node and not by the row, so a node that has no line is still
        // described.
        if (GUINode* node = selectedNode_.Get()) {
            const std::string id = node->GetId();
            const std::string* type = InspectorLog::Instance().TemplateOf(id);
            text = "node " + id + "   kind " + KindOf(*node) + "   template "
                + (type ? *type : "- (not created by a message the inspector saw)") + "\n"
                + (node->Object().ActiveInHierarchy() ? "active" : "inactive") + "   at "
                + PixelsText(UiGeometry::PixelRectOf(node->Object()))
                + " px from the top left\nReturn or a click here: the messages of this node";
        } else {
            text = "Point at a line to outline its node; click a node on the screen to find its line.";
        }
    } else {
        auto it = hasSelectedObject_ ? WorldObject::objects.find(selectedObject_) : WorldObject::objects.end();
        if (it != WorldObject::objects.end() && it->second) {
            const WorldObject& o = *it->second;
            const Vec3 world = o.Object().WorldPosition();
            text = "obj" + std::to_string(o.id) + "   sheet " + SheetOf(o) + "   animation " + AnimationOf(o) + "   "
                + (o.show ? "shown" : "faded (low on the screen)") + "\nworld " + Number(world.x) + ", "
                + Number(world.y) + ", " + Number(world.z) + "   motion " + Number(o.x1) + ", " + Number(o.y1) + " -> "
                + Number(o.x2) + ", " + Number(o.y2) + " over " + Number(o.length) + " s (" + Number(o.time) + " s in)";
        } else {
            text = std::to_string(rows_.size()) + " objects; click one, here or in the world, for its visual data";
        }
    }
    if (text == details_Text_)
        return;
    details_Text_ = text;
    if (UIText* t = details_.text.Get())
        t->text = details_Text_;
}

// --- Outlines ---

std::vector<RectF> Inspector::Outlines() const
{
    // The hovered node is added before the selected one; Draw relies on the selection being last
    // to choose its colour.
    std::vector<RectF> out;
    if (tab == Tab::Gui) {
        if (hovered_ >= 0 && hovered_ < static_cast<int>(rows_.size()))
            if (GUINode* node = rows_[static_cast<size_t>(hovered_)].node.Get())
                out.push_back(TopLeft(UiGeometry::PixelRectOf(node->Object())));
        if (GUINode* node = selectedNode_.Get(); node && !node->Object().IsDestroyed())
            out.push_back(TopLeft(UiGeometry::PixelRectOf(node->Object())));
    } else if (tab == Tab::World && hasSelectedObject_) {
        auto it = WorldObject::objects.find(selectedObject_);
        RectF r;
        // An object that has left the world, or shows no sprite on the screen, gets no outline.
        if (it != WorldObject::objects.end() && it->second && ObjectPixels(*it->second, r))
            out.push_back(TopLeft(r));
    }
    return out;
}

void Inspector::Draw(RenderDevice& device)
{
    if (!open_)
        return;
    const std::vector<RectF> outlines = Outlines();
    for (size_t i = 0; i < outlines.size(); ++i) {
        const RectF& r = outlines[i];
        // The hovered node first, then the selection, which is drawn over it.
        const Color color
            = i + 1 == outlines.size() && (tab != Tab::Gui || selectedNode_.Get()) ? kOutlineSelected : kOutlineHovered;
        const float t = 2;
        // Four strips 2 pixels thick, just outside the rectangle; the top and bottom ones also
        // cover the corners. For a rectangle at 10,10 of 100 by 20, the top strip lies at 8,8 and
        // is 104 wide.
        device.FillRect({ r.x - t, r.y - t, r.width + 2 * t, t }, color);
        device.FillRect({ r.x - t, r.y + r.height, r.width + 2 * t, t }, color);
        device.FillRect({ r.x - t, r.y, t, r.height }, color);
        device.FillRect({ r.x + r.width, r.y, t, r.height }, color);
    }
}

} // namespace norvash
