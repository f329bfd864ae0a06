/*
 * Plays both ends of a gui session: messages go out through the scripted peer, and pointer, key
 * and text events go in through the test platform. SetUp must see the client's init packet before
 * a test may send anything. A test then queues messages or input, runs frames so the client
 * handles them, and reads the outcome from the scene through Find or from the server's side
 * through Reports.
 */
#include "tests/gui/GuiFixture.h"

#include "assets/Loader.h"
#include "assets/LoadingScreen.h"
#include "engine/loop/FrameLoop.h"
#include "engine/platform/sdl/text/SdlTextRasterizer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/TextRasterizer.h"
#include "engine/ui/UiGeometry.h"
#include "net/ByteReader.h"

namespace norvash::test {

void GuiFixture::SetUp()
{
    ClientFixture::SetUp();
    // Installed only when there is none, so a rasterizer left by an earlier test is kept.
    if (!TextRasterizer::Current())
        SdlTextRasterizer::Install();
    EventSystem::Reset();
    StartClient();
    auto init = NextFrame();
    ASSERT_TRUE(init);
    ASSERT_EQ(init->type, PacketType::init);
    // The start-up loading screen would cover every widget for its first seconds.
    if (LoadingScreen* screen = Main::instance->loadingScreen.Get())
        screen->hide = 0;
    RunFrames(1);
}

void GuiFixture::TearDown()
{
    // Logged errors are shown only beside a failure, because some passing tests provoke them on
    // purpose.
    if (HasFailure())
        for (const std::string& line : logLines)
            if (line.starts_with("error: "))
                ADD_FAILURE() << "logged " << line;
    EventSystem::Reset();
    Loader::Clear();
    ClientFixture::TearDown();
}

void GuiFixture::Queue(const std::string& path, const Value& value, int16_t index)
{
    // An absent value has no wire form: the message is then the path alone.
    peer->Send(value.IsNull() ? Gui(path) : Gui(path, index, value));
}

void GuiFixture::Send(const std::string& path, const Value& value, int16_t index)
{
    Queue(path, value, index);
    Flush();
}

void GuiFixture::SendPath(const std::string& path)
{
    peer->Send(Gui(path));
    Flush();
}

SceneObject& GuiFixture::CanvasObject() const
{
    return Main::instance->canvas->Object();
}

// Each key is looked up in the content object of the node before it: "p.c" finds p in the canvas's
// content, then c in p's content. A missing child, node or content object gives null.
SceneObject* GuiFixture::Find(const std::string& path) const
{
    SceneObject* object = &CanvasObject();
    size_t start = 0;
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        GUINode* node = object->GetComponent<GUINode>();
        SceneObject* content = node ? node->contentNode.Get() : nullptr;
        object = content ? content->FindChild(name) : nullptr;
        if (!object || dot == std::string::npos)
            return object;
        start = dot + 1;
    }
    return nullptr;
}

// Frames of other types are dropped. A report that is a path alone keeps a null value, so a click
// compares equal to { "b.ok", Value() }.
std::vector<GuiFixture::Report> GuiFixture::Reports(int frames)
{
    std::vector<Report> reports;
    for (const auto& frame : FramesAfter(frames)) {
        if (frame.type != PacketType::gui)
            continue;
        ReadFrame r(frame);
        Report report;
        report.path = r.packet.readString();
        if (r.packet.Available() > 0)
            report.value = r.packet.readValue();
        reports.push_back(std::move(report));
    }
    return reports;
}

bool GuiFixture::LinkLost()
{
    // A lost link shows "Disconnect" and ends the client 2 seconds later.
    RunSeconds(2.2);
    // Both signs are required, as an error can be logged without the client quitting.
    return LoggedPrefix("error: ") && FrameLoop::QuitRequested();
}

void GuiFixture::Frame(const std::function<void()>& queue)
{
    if (queue)
        queue();
    FrameLoop::RunFrame();
}

Vec2 GuiFixture::CentreOf(const SceneObject& object)
{
    // The canvas lays itself out before it draws; do the same before aiming at a widget.
    Main::instance->canvas->RebuildLayout();
    RectF r = UiGeometry::PixelRectOf(object);
    Vec2 centre { r.x + r.width / 2, r.y + r.height / 2 };
    // Rects measure y from the top and the pointer from the bottom: on a screen 600 high, a centre
    // at 120 is aimed at 480.
    return { centre.x, Input::ScreenSize().y - centre.y };
}

void GuiFixture::Press(const SceneObject& object)
{
    Vec2 at = CentreOf(object);
    Frame([&] {
        input.QueuePointer(InputEvent::Kind::PointerMove, at);
        input.QueuePointer(InputEvent::Kind::PointerDown, at);
    });
}

void GuiFixture::Release(const SceneObject& object)
{
    // The centre is worked out again, since the layout may have changed since the press.
    Vec2 at = CentreOf(object);
    Frame([&] {
        input.QueuePointer(InputEvent::Kind::PointerMove, at);
        input.QueuePointer(InputEvent::Kind::PointerUp, at);
    });
}

void GuiFixture::Click(const SceneObject& object)
{
    Press(object);
    Release(object);
}

void GuiFixture::Type(const std::string& text)
{
    Frame([&] { input.QueueText(text); });
}

void GuiFixture::Key(KeyCode key)
{
    Frame([&] { input.QueueKey(key, true); });
    Frame([&] { input.QueueKey(key, false); });
}

} // namespace norvash::test
