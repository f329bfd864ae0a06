/*
 * Plays a script against the live client by standing between the frame loop and the platform: each
 * poll first lets the platform deliver its events, then moves the current command on by at most
 * one step. Nodes and world objects are looked up afresh when a step needs them and turned into
 * screen points, and the input made from them goes through Input::Apply. Sent GUI changes and log
 * lines arrive through callbacks and queue up until an expectation claims them. Once the state
 * leaves Running, commands and callbacks do nothing more, and Finish turns the state into an exit
 * status. Attach must come before the first poll.
 */
#include "app/ScriptRunner.h"

#include "assets/LoadingScreen.h"
#include "core/Main.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiGeometry.h"
#include "gui/GUINode.h"
#include "world/WorldObject.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>

namespace norvash {

namespace {

using Kind = ScriptCommand::Kind;

// What the runner keeps of sent changes and log lines that no expectation has claimed.
constexpr size_t kHistory = 4096;
// How many names a message lists before it cuts the list short.
constexpr size_t kListed = 8;

// A steady clock with an arbitrary start: only differences between two readings mean something,
// and setting the system's time does not disturb them.
double WallNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Stream formatting drops trailing zeros, so messages say "5 s" or "2.5 s" where std::to_string
// would give "5.000000".
std::string Seconds(double s)
{
    std::ostringstream out;
    out << s << " s";
    return out.str();
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Rounds to the nearest pixel, (12.6, 40.2) to "(13, 40)". Callers turn y to count from the top
// first, so that messages use the coordinates a script uses.
std::string Pixels(Vec2 p)
{
    return "(" + std::to_string(static_cast<int>(std::lround(p.x))) + ", "
        + std::to_string(static_cast<int>(std::lround(p.y))) + ")";
}

// "a, b, c" of at most kListed names, "…" when there are more.
std::string List(const std::vector<std::string>& names)
{
    std::string out;
    for (size_t i = 0; i < names.size() && i < kListed; ++i)
        out += (i ? ", " : "") + names[i];
    if (names.size() > kListed)
        out += ", …";
    return out;
}

// The result has at least one name: "shop.buy" gives "shop" and "buy", and an empty path gives one
// empty name.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (true) {
        size_t dot = path.find('.', start);
        names.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            return names;
        start = dot + 1;
    }
}

// The root node sits on the canvas's own object. Null while there is no Main or its canvas handle
// is empty, so callers must check.
GUINode* RootNode()
{
    Main* main = Main::instance;
    Canvas* canvas = main ? main->canvas.Get() : nullptr;
    return canvas ? canvas->Object().GetComponent<GUINode>() : nullptr;
}

bool LoadingScreenShown()
{
    Main* main = Main::instance;
    LoadingScreen* screen = main ? main->loadingScreen.Get() : nullptr;
    return screen && screen->Object().ActiveInHierarchy();
}

// The child nodes of a node that are not being destroyed.
std::vector<GUINode*> ChildNodes(GUINode& node)
{
    // Child nodes hang under the content object, which need not be the node's own object; a node
    // without one has no children.
    std::vector<GUINode*> out;
    SceneObject* content = node.contentNode.Get();
    if (!content || content->IsDestroyed())
        return out;
    for (const auto& child : content->Children())
        if (!child->IsDestroyed())
            if (GUINode* n = child->GetComponent<GUINode>())
                out.push_back(n);
    return out;
}

// Both fields can be set at once: a node that exists but is inactive or covered comes back with
// its problem. Clicks and waits look at problem, while a text expectation needs only the node.
struct Found {
    GUINode* node = nullptr;
    // Why the node cannot be used, empty when it can.
    std::string problem;
};

// The node at a key path, walked from the root as a GUI message walks it; problem says how far
// the walk came and what it found there when the node is missing or cannot be seen.
Found FindNode(const std::string& path)
{
    Found f;
    GUINode* node = RootNode();
    if (!node) {
        f.problem = "the client has no GUI yet";
        return f;
    }
    std::string walked;
    for (const std::string& name : SplitPath(path)) {
        std::vector<GUINode*> children = ChildNodes(*node);
        // When siblings share a name, the first one is taken.
        auto at
            = std::find_if(children.begin(), children.end(), [&](GUINode* c) { return c->Object().Name() == name; });
        if (at == children.end()) {
            // Names the step that failed and what was there instead: for "shop.buy" where shop
            // holds only "sell", the message is "no node shop.buy; shop has sell".
            std::vector<std::string> names;
            for (GUINode* c : children)
                names.push_back(c->Object().Name());
            std::string where = walked.empty() ? std::string("the top level") : walked;
            f.problem = "no node " + (walked.empty() ? name : walked + "." + name) + "; "
                + (names.empty() ? where + " has no nodes" : where + " has " + List(names));
            return f;
        }
        node = *at;
        walked += (walked.empty() ? "" : ".") + name;
    }
    f.node = node;
    if (!node->Object().ActiveInHierarchy())
        f.problem = path + " is not active";
    else if (LoadingScreenShown())
        f.problem = "the loading screen covers the GUI";
    return f;
}

// The id of the node that holds an object, or the object's name outside the GUI.
std::string NameOf(SceneObject& object)
{
    // Climbs to the nearest enclosing node. The root is left out because it encloses the whole
    // canvas; the loading screen, for one, would otherwise be reported under the root's id.
    for (SceneObject* o = &object; o; o = o->Parent())
        if (GUINode* n = o->GetComponent<GUINode>(); n && n != RootNode())
            return "node " + n->GetId();
    return object.Name();
}

// Why a press at a screen point (pixels, y upward) would not reach target: off the screen, or
// a UI object that is not part of target takes it. Empty when it would.
std::string Reachable(Vec2 point, const SceneObject* target)
{
    Vec2 screen = Input::ScreenSize();
    // The negated test also catches NaN coordinates. The far edges are outside: on a screen 1280
    // wide, x may be 0 or more but must stay below 1280.
    if (!(point.x >= 0 && point.y >= 0 && point.x < screen.x && point.y < screen.y))
        return "it is off the screen, at " + Pixels({ point.x, screen.y - point.y });
    std::vector<EventSystem::Hit> hits = EventSystem::RaycastAll(point);
    if (hits.empty())
        return {};
    // The first hit is taken as the one that receives the press. A hit on a descendant of target
    // counts as target, since a button's label may lie over the button; with a null target, as for
    // world objects, any UI hit is an obstacle.
    SceneObject* top = hits.front().object;
    if (target && (top == target || target->IsAncestorOf(*top)))
        return {};
    return NameOf(*top) + " covers it at " + Pixels({ point.x, screen.y - point.y });
}

// The centre of a UI object in screen pixels, y upward, with the layout brought up to date.
Vec2 CentreOf(SceneObject& object)
{
    // Without this, an object added or changed since the last layout could give an old rectangle,
    // and the press would land in the wrong place.
    if (Canvas* canvas = Canvas::Of(object))
        canvas->RebuildLayout();
    RectF r = UiGeometry::PixelRectOf(object);
    return { r.x + r.width / 2, r.y + r.height / 2 };
}

// The text a node shows: its field's, its label's, or the first label of its own (not of a
// child node).
std::string ShownText(GUINode& node)
{
    // The value object has precedence, and in it an input field comes before a plain label. If it
    // has neither, the search below still runs.
    if (SceneObject* value = node.valueNode.Get()) {
        if (auto* field = value->GetComponent<InputField>())
            return field->DisplayText();
        if (auto* text = value->GetComponent<UIText>())
            return text->text;
    }
    // A depth-first search with its own stack. Children are pushed last to first so that the first
    // is popped first, giving the labels in hierarchy order. Inactive children are skipped, and so
    // are child nodes, whose text belongs to them.
    std::vector<SceneObject*> open { &node.Object() };
    while (!open.empty()) {
        SceneObject* o = open.back();
        open.pop_back();
        if (auto* text = o->GetComponent<UIText>())
            return text->text;
        for (auto it = o->Children().rbegin(); it != o->Children().rend(); ++it)
            if ((*it)->ActiveSelf() && !(*it)->GetComponent<GUINode>())
                open.push_back(it->get());
    }
    return {};
}

// The point may be used only while problem is empty; after an early return it is still the
// default.
struct Target {
    Vec2 point; // screen pixels, y upward
    std::string problem;
};

// Where a world object's sprite is drawn: the centre of its renderer's bounds, through the
// main camera. problem says why it cannot be clicked.
Target ObjectTarget(uint32_t id)
{
    Target t;
    auto it = WorldObject::objects.find(id);
    if (it == WorldObject::objects.end() || it->second->Object().IsDestroyed()) {
        std::vector<uint32_t> ids;
        for (const auto& [known, object] : WorldObject::objects)
            ids.push_back(known);
        // Sorted so that the message lists the ids in ascending order, however the map keeps them.
        std::sort(ids.begin(), ids.end());
        std::vector<std::string> names;
        for (uint32_t known : ids)
            names.push_back(std::to_string(known));
        t.problem = "no object " + std::to_string(id) + "; "
            + (names.empty() ? std::string("there are no world objects") : "the objects are " + List(names));
        return t;
    }
    WorldObject& object = *it->second;
    SpriteRenderer* renderer = object.renderer.Get();
    if (!object.Object().ActiveInHierarchy()) {
        t.problem = "object " + std::to_string(id) + " is not active";
        return t;
    }
    if (!renderer || !renderer->IsActiveAndEnabled() || !renderer->sprite) {
        t.problem = "object " + std::to_string(id) + " shows no sprite yet";
        return t;
    }
    if (LoadingScreenShown()) {
        t.problem = "the loading screen covers the world";
        return t;
    }
    Camera* camera = Camera::Main();
    if (!camera) {
        t.problem = "there is no camera";
        return t;
    }
    SceneObject& drawn = renderer->Object();
    // The sprite's bounds do not include the object's scale or the renderer's flip, so both are
    // applied to the centre here. With x -1, width 4 and scale 2 the offset is (-1 + 2) * 2 = 2,
    // and -2 when flipped.
    RectF bounds = renderer->sprite.WorldBounds();
    Vec3 scale = drawn.WorldScale();
    float cx = (bounds.x + bounds.width / 2) * scale.x;
    float cy = (bounds.y + bounds.height / 2) * scale.y;
    if (renderer->flipX)
        cx = -cx;
    Vec3 at = drawn.WorldPosition();
    Vec3 screen = camera->WorldToScreen({ at.x + cx, at.y + cy, at.z });
    // A point behind the camera can still project to plausible x and y, so the depth is tested
    // too; the negated comparison catches NaN.
    if (!(screen.z > 0) || !std::isfinite(screen.x) || !std::isfinite(screen.y)) {
        t.problem = "object " + std::to_string(id) + " is behind the camera";
        return t;
    }
    t.point = { screen.x, screen.y };
    // The world lies behind the UI, so no UI object may take the press: hence the null target.
    if (std::string why = Reachable(t.point, nullptr); !why.empty())
        t.problem = "object " + std::to_string(id) + " cannot be clicked: " + why;
    return t;
}

// Pointer events at a screen point in pixels from the top left, as a platform reports them.
void Pointer(InputEvent::Kind kind, Vec2 topLeft)
{
    InputEvent e;
    e.kind = kind;
    e.position = topLeft;
    Input::Apply(e);
}

// The move comes first so that the pointer is already at the place when the button goes down. The
// button stays down: the command must send PointerUp in a later step.
void Press(Vec2 topLeft)
{
    Pointer(InputEvent::Kind::PointerMove, topLeft);
    Pointer(InputEvent::Kind::PointerDown, topLeft);
}

void KeyEvent(KeyCode key, bool down)
{
    InputEvent e;
    e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.key = key;
    Input::Apply(e);
}

// Layout and camera points count y upward, input events count it from the top: on a screen 720
// high, y 700 becomes 20. The same sum turns it back.
Vec2 TopLeft(Vec2 upward)
{
    return { upward.x, Input::ScreenSize().y - upward.y };
}

// Whether a sent key path is the change of path: the path itself, or the path with one of the
// event suffixes that nodes report with.
bool SentFor(const std::string& key, const std::string& path)
{
    if (key == path)
        return true;
    // The length test comes first, which keeps the index into key in range. The character after
    // the path must be a dot, so "shop.buy2" is not taken for "shop.buy".
    if (key.size() <= path.size() || key.compare(0, path.size(), path) != 0 || key[path.size()] != '.')
        return false;
    // The suffix keeps its dot and must match in full: "shop.buy.ok" belongs to "shop.buy", but
    // "shop.buy.item" is another node's path.
    std::string_view suffix = std::string_view(key).substr(path.size());
    for (std::string_view s : { ".ok", ".long", ".text", ".sel", ".back", ".close" })
        if (suffix == s)
            return true;
    return false;
}

// Written by length because a string_view need not end in a null character, and flushed per line
// so that the file is up to date even if the process dies.
void WriteLogLine(std::FILE* out, LogLevel level, std::string_view line)
{
    if (level == LogLevel::Error)
        std::fputs("error: ", out);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

} // namespace

// Main and, after TakeLog, the log's sink hold this object's address, so the runner must stay
// where it was built until its destructor has unhooked it.
ScriptRunner::ScriptRunner(ServerScript script)
    : script_(std::move(script))
{
    Main::sentGUIObservers.push_back(this);
    // A script without commands is over at once; Advance would otherwise index an empty list.
    if (script_.Commands().empty())
        state_ = State::Ended;
}

ScriptRunner::~ScriptRunner()
{
    std::erase(Main::sentGUIObservers, this);
    // The log's sink refers to this runner: it goes back to standard error.
    if (tookLog_)
        Log::SetSink([](LogLevel level, std::string_view line) { WriteLogLine(stderr, level, line); });
    // Closed only after the sink has been replaced, since a line logged in between would go to a
    // closed file. Standard error is not the runner's to close.
    if (logFile_ && logFile_ != stderr)
        std::fclose(logFile_);
}

// Fails only when the file cannot be opened, and then leaves the log as it was. Without a file the
// log is still switched on, but its lines reach only the runner's queue.
bool ScriptRunner::TakeLog(const std::optional<std::string>& file, std::string& error)
{
    if (file) {
        logFile_ = *file == "-" ? stderr : std::fopen(file->c_str(), "w");
        if (!logFile_) {
            error = "cannot write the log to " + *file;
            return false;
        }
    }
    tookLog_ = true;
    // The file gets every line the sink receives, also after the script has ended; the queue takes
    // lines only while it runs.
    Log::SetSink([this](LogLevel level, std::string_view line) {
        if (logFile_)
            WriteLogLine(logFile_, level, line);
        OnLogLine(line);
    });
    Log::SetEnabled(true);
    Main::keepLog = true;
    return true;
}

// Changes are kept whichever command is running, so an expectation can claim one that was sent
// before it began. Beyond kHistory entries the oldest is dropped. The value is stored as text, the
// form in which the script's text is compared.
void ScriptRunner::OnSentGUI(const std::string& key, const Value& value)
{
    if (state_ != State::Running)
        return;
    sent_.push_back({ key, value.ToString() });
    if (sent_.size() > kHistory)
        sent_.pop_front();
}

// Keeps a copy of the line, bounded like the sent changes.
void ScriptRunner::OnLogLine(std::string_view line)
{
    if (state_ != State::Running)
        return;
    logged_.emplace_back(line);
    if (logged_.size() > kHistory)
        logged_.pop_front();
}

// Only the address of the platform is kept, so it must outlive the polling. The screenshot
// function may be empty: a Shot command then fails, and a failure is reported without a picture.
void ScriptRunner::Attach(FramePlatform& platform, Screenshot screenshot)
{
    platform_ = &platform;
    screenshot_ = std::move(screenshot);
}

// The platform's answer is passed on unchanged, and the script advances even in the frame where
// that answer is to stop.
bool ScriptRunner::PollEvents()
{
    bool keepRunning = platform_->PollEvents();
    Advance();
    return keepRunning;
}

void ScriptRunner::Advance()
{
    if (state_ != State::Running)
        return;
    const ScriptCommand& c = script_.Commands()[next_];
    // The start times are taken in the frame the command first runs, not when the previous one
    // ended. Timeouts use the real and wall clocks; holds, drags and sleeps use the game clock.
    if (!begun_) {
        begun_ = true;
        phase_ = 0;
        beganReal_ = Time::RealTime();
        beganGame_ = Time::GameTime();
        beganWall_ = WallNow();
    }
    // One command step a frame: input a command fed in this frame reaches the UI before the
    // next command looks at what it did.
    if (Run(c) != Step::Done || state_ != State::Running)
        return;
    // Quit also reports Done, but it has changed the state and so returned above; next_ moves on
    // only while the script is still running.
    begun_ = false;
    if (++next_ >= script_.Commands().size())
        state_ = State::Ended;
}

// Both clocks must have passed the limit. With --fixed-step the real-time clock runs ahead without
// sleeping: 50 frames of 0.1 s make 5 s in perhaps a fraction of a second, too little for a server
// to answer. The wall clock holds the timeout back until that time has truly gone by.
bool ScriptRunner::TimedOut(double seconds) const
{
    return Time::RealTime() - beganReal_ >= seconds && WallNow() - beganWall_ >= seconds;
}

// Relative names count from the script's folder, not the working directory: "out.png" in
// "tests/a.txt" becomes "tests/out.png".
std::filesystem::path ScriptRunner::Beside(const std::string& file) const
{
    std::filesystem::path p(file);
    if (p.is_absolute())
        return p;
    return script_.File().parent_path() / p;
}

// The one way into the Failed state. The message reads file:line: command: reason, and the picture
// goes beside the script, "a.txt.fail.png" for "a.txt". It returns Step::Failed so that a command
// can report and leave in one statement.
ScriptRunner::Step ScriptRunner::Fail(const ScriptCommand& c, const std::string& what)
{
    std::string name = script_.File().empty() ? std::string("script") : script_.File().string();
    failure_ = name + ":" + std::to_string(c.line) + ": " + c.source + ": " + what;
    std::filesystem::path shot(name + ".fail.png");
    std::string error;
    if (screenshot_ && screenshot_(shot, error))
        failure_ += " (screenshot " + shot.string() + ")";
    else if (screenshot_)
        failure_ += " (no screenshot: " + error + ")";
    std::fprintf(stderr, "norvash: %s\n", failure_.c_str());
    std::fflush(stderr);
    state_ = State::Failed;
    FrameLoop::Quit();
    return Step::Failed;
}

// Called once a frame for the current command. Busy asks for another call in the next frame, and
// phase_ remembers how far a command of several steps has come; a click, for example, presses in
// one frame and releases in the next.
ScriptRunner::Step ScriptRunner::Run(const ScriptCommand& c)
{
    switch (c.kind) {
    case Kind::Wait: {
        // Looked up again each frame, because the node may be created, shown or replaced while the
        // script waits. The look comes before the timeout, so a limit of 0 still gives one try.
        Found f = FindNode(c.path);
        if (f.problem.empty())
            return Step::Done;
        if (TimedOut(c.seconds))
            return Fail(c, "not there after " + Seconds(c.seconds) + ": " + f.problem);
        return Step::Busy;
    }
    case Kind::WaitObject: {
        // Waits until the object could be clicked, not merely until it exists: a UI object over
        // its centre keeps the command waiting.
        Target t = ObjectTarget(c.objectId);
        if (t.problem.empty())
            return Step::Done;
        if (TimedOut(c.seconds))
            return Fail(c, "not there after " + Seconds(c.seconds) + ": " + t.problem);
        return Step::Busy;
    }
    case Kind::Click:
    case Kind::Hold:
    case Kind::Type: {
        // The target must be usable on the first look, as a click does not wait for it; a script
        // puts a wait in front when the node may come late.
        if (phase_ == 0) {
            Found f = FindNode(c.path);
            if (!f.problem.empty())
                return Fail(c, f.problem);
            SceneObject* aim = &f.node->Object();
            InputField* field = nullptr;
            if (c.kind == Kind::Type) {
                SceneObject* value = f.node->valueNode.Get();
                field = value ? value->GetComponent<InputField>() : nullptr;
                if (!field)
                    return Fail(c, c.path + " is not an input field");
                // The press goes to the field itself, whose centre may differ from the node's. The
                // check below still accepts a hit anywhere within the node.
                aim = value;
            }
            Vec2 centre = CentreOf(*aim);
            if (std::string why = Reachable(centre, &f.node->Object()); !why.empty())
                return Fail(c, c.path + " cannot be clicked: " + why);
            // Remembered so that the release happens where the press did, even if the node moves
            // or vanishes in between.
            pointer_ = TopLeft(centre);
            Press(pointer_);
            phase_ = 1;
            return Step::Busy;
        }
        if (phase_ == 1) {
            if (c.kind == Kind::Hold && Time::GameTime() - beganGame_ < c.seconds)
                return Step::Busy;
            Pointer(InputEvent::Kind::PointerUp, pointer_);
            if (c.kind != Kind::Type)
                return Step::Done;
            // The text waits one more frame, so that the UI can handle the click and give the
            // field the keyboard.
            phase_ = 2;
            return Step::Busy;
        }
        // The click may have rebuilt or removed the node, so nothing found in phase 0 is used
        // again.
        Found f = FindNode(c.path);
        SceneObject* value = f.node ? f.node->valueNode.Get() : nullptr;
        InputField* field = value ? value->GetComponent<InputField>() : nullptr;
        if (!field)
            return Fail(c, "the field went away: " + f.problem);
        // The text event names no target; this check is what ties the text to the intended field.
        if (!field->IsFocused())
            return Fail(c, "the field did not take the keyboard");
        InputEvent e;
        e.kind = InputEvent::Kind::Text;
        e.text = *c.text;
        Input::Apply(e);
        return Step::Done;
    }
    case Kind::ClickObject:
    case Kind::ClickAt: {
        if (phase_ == 0) {
            if (c.kind == Kind::ClickObject) {
                Target t = ObjectTarget(c.objectId);
                if (!t.problem.empty())
                    return Fail(c, t.problem);
                pointer_ = TopLeft(t.point);
            } else {
                // Already counted from the top left, so it is not turned, and it is not tested for
                // reachability: the press goes to whatever is there.
                pointer_ = c.at;
            }
            Press(pointer_);
            phase_ = 1;
            return Step::Busy;
        }
        Pointer(InputEvent::Kind::PointerUp, pointer_);
        return Step::Done;
    }
    case Kind::Drag: {
        if (phase_ == 0) {
            Press(c.at);
            phase_ = 1;
            return Step::Busy;
        }
        // The share of the drag's time that has passed; a drag of no duration counts as complete,
        // which also avoids dividing by zero. From (100, 200) to (300, 200) in 2 s, after 0.5 s t
        // is 0.25 and the pointer is at (150, 200).
        double t = c.seconds > 0 ? (Time::GameTime() - beganGame_) / c.seconds : 1;
        if (t < 1) {
            float f = static_cast<float>(t);
            Pointer(InputEvent::Kind::PointerMove, c.at + (c.to - c.at) * f);
            return Step::Busy;
        }
        // Frames seldom fall exactly on the end time, so the pointer is put on the exact end point
        // before the release.
        Pointer(InputEvent::Kind::PointerMove, c.to);
        Pointer(InputEvent::Kind::PointerUp, c.to);
        return Step::Done;
    }
    case Kind::Key:
        // Down and up come in separate frames so that the key is seen as held for one frame.
        if (phase_ == 0) {
            KeyEvent(c.key, true);
            phase_ = 1;
            return Step::Busy;
        }
        KeyEvent(c.key, false);
        return Step::Done;
    // A KeyDown leaves the key held across the following commands until the script sends a KeyUp.
    case Kind::KeyDown:
    case Kind::KeyUp:
        KeyEvent(c.key, c.kind == Kind::KeyDown);
        return Step::Done;
    case Kind::Sleep:
        return Time::GameTime() - beganGame_ >= c.seconds ? Step::Done : Step::Busy;
    case Kind::Shot: {
        std::string error;
        std::filesystem::path file = Beside(c.path);
        if (!screenshot_)
            return Fail(c, "this platform takes no screenshots");
        if (!screenshot_(file, error))
            return Fail(c, "cannot write " + file.string() + ": " + error);
        if (Log::IsEnabled())
            Log::Info("Screenshot " + file.string());
        return Step::Done;
    }
    case Kind::ExpectSent: {
        // The oldest match is claimed and removed, so two equal expectations need two sends.
        // Earlier entries that do not match stay queued, so expectations need not follow the order
        // of sending.
        auto match = std::find_if(sent_.begin(), sent_.end(),
            [&](const Sent& s) { return SentFor(s.key, c.path) && (!c.text || s.value == *c.text); });
        if (match != sent_.end()) {
            sent_.erase(match);
            return Step::Done;
        }
        if (!TimedOut(c.seconds))
            return Step::Busy;
        // The latest changes that no expectation has claimed, oldest first.
        std::vector<std::string> seen;
        // With 12 entries the loop starts at 4 and shows the last 8. The size is compared first
        // because the unsigned subtraction would wrap for a shorter queue.
        for (size_t i = sent_.size() > kListed ? sent_.size() - kListed : 0; i < sent_.size(); ++i)
            seen.push_back(sent_[i].key + (sent_[i].value.empty() ? "" : " " + Quoted(sent_[i].value)));
        return Fail(c,
            "not sent within " + Seconds(c.seconds) + "; "
                + (seen.empty() ? std::string("nothing else was sent") : "sent instead: " + List(seen)));
    }
    case Kind::ExpectText: {
        // A single look without a timeout. Testing the node instead of the problem lets the text
        // of a hidden or covered node be checked.
        Found f = FindNode(c.path);
        if (!f.node)
            return Fail(c, f.problem);
        std::string shown = ShownText(*f.node);
        if (shown != *c.text)
            return Fail(c, c.path + " shows " + Quoted(shown));
        return Step::Done;
    }
    case Kind::ExpectLog: {
        // Any part of the line may match, and a matched line is used up like a sent change.
        auto match = std::find_if(logged_.begin(), logged_.end(),
            [&](const std::string& line) { return line.find(c.path) != std::string::npos; });
        if (match != logged_.end()) {
            logged_.erase(match);
            return Step::Done;
        }
        if (!TimedOut(c.seconds))
            return Step::Busy;
        return Fail(c,
            "no such log line within " + Seconds(c.seconds) + "; the last one was "
                + (logged_.empty() ? std::string("none") : Quoted(logged_.back())));
    }
    case Kind::Quit:
        // A state apart from Running, so that Finish does not take the commands left over for an
        // interrupted script.
        state_ = State::Quit;
        FrameLoop::Quit();
        return Step::Done;
    }
    return Step::Done;
}

// To be called after the frame loop has returned. A script still running then was cut short, for
// example by a closed window or --exit-after, and fails at its current command; next_ is valid
// there because the state becomes Ended when the list runs out. Ended and Quit both give 0.
int ScriptRunner::Finish()
{
    if (state_ == State::Running)
        Fail(script_.Commands()[next_], "the client ended before the command finished");
    return state_ == State::Failed ? kFailedStatus : 0;
}

} // namespace norvash
