// The inspector and the transcript against a scripted server, with the real GUI templates: what
// the inspector takes from the game's input, what it shows, and the transcript of a session read
// back beside what the server sent and received.
#include "core/Inspector.h"
#include "core/FrameTap.h"
#include "core/InspectorLog.h"
#include "core/InspectorPlatform.h"
#include "core/Main.h"
#include "engine/loop/FrameLoop.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "gui/GUINode.h"
#include "net/Transcript.h"
#include "net/ValueMap.h"
#include "tests/core/ClientFixture.h"
#include "world/WorldObject.h"

#include <gtest/gtest.h>

#include <fstream>

namespace norvash {
namespace {

class InspectorTest : public test::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        Inspector::Reset();
        FrameLoop::SetPlatform(&platform);
    }
    void TearDown() override
    {
        Inspector::Reset();
        FrameTap::observers.clear();
        ClientFixture::TearDown();
    }

    void Tap(KeyCode key)
    {
        input.QueueKey(key, true);
        input.QueueKey(key, false);
        RunFrames(1);
    }

    // A press and release at a point in pixels from the top left, in one frame each.
    void Click(Vec2 at)
    {
        input.QueuePointer(InputEvent::Kind::PointerDown, at);
        RunFrames(1);
        input.QueuePointer(InputEvent::Kind::PointerUp, at);
        RunFrames(1);
    }

    InspectorPlatform platform { input };
};

// The screen is 1080 x 1920, so the inspector's panel is the lower half. The button covers the
// whole screen: every click lands on it, unless the inspector takes it.
TEST_F(InspectorTest, EventsOverTheInspectorNeverReachTheGame)
{
    StartPastFirstFlush();
    peer->Send(Gui("b", -1, Value(ValueMap { { "type", "Button" }, { "width", 0.0f }, { "height", 0.0f } })));
    peer->Send(Gui("f", -1, Value(ValueMap { { "type", "Input" } })));
    peer->Send(Gui("f.focus"));
    RunFrames(3);
    Main& main = *Main::instance;
    main.keys = { KeyCode::Return, KeyCode::A, KeyCode::F12, KeyCode::Space };

    Tap(KeyCode::F12);
    ASSERT_TRUE(Inspector::IsOpen());
    ASSERT_NE(Inspector::Instance(), nullptr);
    input.QueueText("lobby a");
    Tap(KeyCode::A);
    Tap(KeyCode::Space);
    Tap(KeyCode::Return);
    Click({ 540, 1500 }); // on the panel, over the button
    Tap(KeyCode::Tab); // the GUI tab: a click on the game picks a node instead
    ASSERT_EQ(Inspector::tab, Inspector::Tab::Gui);
    Click({ 540, 300 });
    EXPECT_EQ(Inspector::Instance()->SelectedRow() >= 0, true) << "the click picked the button's line";
    Tap(KeyCode::Tab);
    Tap(KeyCode::Tab);
    ASSERT_EQ(Inspector::tab, Inspector::Tab::Packets);
    Tap(KeyCode::F12);
    EXPECT_FALSE(Inspector::IsOpen());
    EXPECT_TRUE(Describe(FramesAfter(15)).empty()) << "nothing of it was reported";
    EXPECT_EQ(Inspector::filter, "lobby a") << "the typing went to the inspector's filter";
    SceneObject* field = main.canvas->Object().FindPath("Nodes/f");
    ASSERT_NE(field, nullptr);
    InputField* text = field->GetComponentInChildren<InputField>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "") << "and not to the game's field";
    EXPECT_TRUE(text->IsFocused()) << "which kept the focus";

    // Open on the Packets tab, the game above the panel is the game's; closed, everything is.
    Tap(KeyCode::F12);
    Click({ 540, 300 });
    Tap(KeyCode::Return);
    Tap(KeyCode::F12);
    Tap(KeyCode::Space);
    const std::vector<std::string> after = Describe(FramesAfter(15));
    ASSERT_GE(after.size(), 3u) << "the click reached the game, then the key";
    EXPECT_EQ(std::vector<std::string>(after.end() - 2, after.end()),
        (std::vector<std::string> { "key Space 1", "key Space 0" }));
}

TEST_F(InspectorTest, PacketsTabShowsBothDirectionsFiltersByKeyPathAndMarksTheFrameThatEndedTheLink)
{
    Inspector::SetOpen(true);
    StartPastFirstFlush();
    peer->Send(Gui("menu", -1,
        Value(ValueMap { { "type", "Menu" }, { "ok", Value(ValueMap { { "type", "Button" }, { "text", "Go" } }) } })));
    peer->Send(Gui("menu.ok.text", -1, Value("Again")));
    RunFrames(3);
    Inspector* inspector = Inspector::Instance();
    ASSERT_NE(inspector, nullptr);
    RunFrames(1);
    const auto& rows = inspector->Rows();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_NE(rows[0].text.find("out  init settings="), std::string::npos) << rows[0].text;
    EXPECT_NE(rows.back().text.find("in   gui key=\"menu.ok.text\" index=-1 value=\"Again\""), std::string::npos)
        << rows.back().text;

    // A child's path finds the message whose creation map made it.
    Inspector::filter = "menu.ok";
    RunFrames(1);
    ASSERT_EQ(inspector->Rows().size(), 2u);
    EXPECT_NE(inspector->Rows()[0].text.find("gui key=\"menu\""), std::string::npos);

    // The GUI tab knows the kinds and the templates the messages named.
    Inspector::tab = Inspector::Tab::Gui;
    RunFrames(1);
    std::vector<std::string> gui;
    for (const auto& row : inspector->Rows())
        gui.push_back(row.text.substr(0, row.text.find(" px")));
    ASSERT_GE(gui.size(), 2u);
    EXPECT_EQ(gui[0].rfind("menu   MenuNode   Menu   ", 0), 0u) << gui[0];
    EXPECT_NE(std::find_if(gui.begin(), gui.end(),
                  [](const std::string& r) { return r.rfind("  menu.ok   ButtonNode   Button   ", 0) == 0; }),
        gui.end());

    // An x given as an integer is an error that ends the link: its line is red, with the error.
    Inspector::tab = Inspector::Tab::Packets;
    Inspector::filter.clear();
    peer->Send(Gui("menu.x", -1, Value(int32_t { 5 })));
    RunFrames(3);
    const auto& all = inspector->Rows();
    auto bad = std::find_if(
        all.begin(), all.end(), [](const auto& r) { return r.text.find("menu.x") != std::string::npos; });
    ASSERT_NE(bad, all.end());
    EXPECT_GT(bad->color.r, 0.9f);
    EXPECT_LT(bad->color.g, 0.5f);
    EXPECT_NE(bad->text.find("<- "), std::string::npos) << bad->text;
}

TEST_F(InspectorTest, WorldTabListsObjectsWithTheirVisualDataAsATree)
{
    Inspector::SetOpen(true);
    Inspector::tab = Inspector::Tab::World;
    StartPastFirstFlush();
    OutPacket object(PacketType::setObject);
    object.GetWriter().WriteUInt32(42);
    object.writeString("a.b.x");
    object.writeValue(Value(2.0f));
    object.writeString("text");
    object.writeValue(Value("Bob"));
    peer->Send(std::move(object));
    RunFrames(3);
    Inspector* inspector = Inspector::Instance();
    ASSERT_NE(inspector, nullptr);
    inspector->SelectObject(42);
    RunFrames(1);
    std::vector<std::string> rows;
    for (const auto& row : inspector->Rows())
        rows.push_back(row.text);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "obj42   -   -   at 2.00, 0.00, 0.00   shown");
    EXPECT_EQ(rows[1], "  a");
    EXPECT_EQ(rows[2], "    b");
    EXPECT_EQ(rows[3], "      x = 2.0");
    EXPECT_EQ(rows[4], "  text = \"Bob\"");
}

// A session against the scripted server, transcribed, and the transcript read back: one line
// per frame that the server sent and that it received, in order, with the decoded payloads.
TEST_F(InspectorTest, TranscriptHoldsEveryFrameOfBothDirectionsAsTheServerSawThem)
{
    const std::filesystem::path file = dataDir / "transcript.jsonl";
    Transcript transcript;
    ASSERT_TRUE(transcript.Open(file));
    FrameTap::Add(&transcript);
    StartClient();

    std::vector<std::vector<uint8_t>> sentByServer;
    auto send = [&](OutPacket packet) {
        std::vector<uint8_t> frame(packet.GetBuffer().begin(), packet.GetBuffer().begin() + packet.GetLength());
        frame[2] = static_cast<uint8_t>((frame.size() - 4) & 0xFF);
        frame[3] = static_cast<uint8_t>((frame.size() - 4) >> 8);
        sentByServer.push_back(frame);
        peer->Send(std::move(packet));
    };
    OutPacket watch(PacketType::key);
    watch.writeString("Space");
    watch.GetWriter().WriteByte(1);
    send(std::move(watch));
    send(Gui("b", -1, Value(ValueMap { { "type", "Button" }, { "width", 0.0f }, { "height", 0.0f } })));
    OutPacket object(PacketType::setObject);
    object.GetWriter().WriteUInt32(7);
    object.writeString("x");
    object.writeValue(Value(1.5f));
    object.writeString("i");
    object.writeValue(Value(int32_t { 3 }));
    send(std::move(object));
    RunFrames(3);
    Click({ 540, 300 });
    input.QueueKey(KeyCode::Space, true);
    RunFrames(1);
    input.QueueKey(KeyCode::Space, false);
    RunFrames(1);
    std::vector<test::GamePeer::Frame> received = FramesAfter(15);
    // The last frame ends the link: "x" must be a float.
    send(Gui("b.x", -1, Value(int32_t { 5 })));
    RunFrames(3);
    FrameTap::Remove(&transcript);
    transcript.Close();

    std::vector<PacketText::Fields> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(PacketText::Fields::parse(line));
    // The server's view: what it received (init first), and what it sent.
    std::vector<PacketText::Fields> expectedIn, expectedOut, gotIn, gotOut;
    for (const auto& f : received)
        expectedOut.push_back(Transcript::FrameLine(0, PacketDirection::FromClient, f.frame));
    for (const auto& f : sentByServer)
        expectedIn.push_back(Transcript::FrameLine(0, PacketDirection::FromServer, f));
    ASSERT_GE(lines.size(), 3u);
    for (auto line : lines) {
        ASSERT_TRUE(line.contains("time") && line["time"].is_number_integer()) << line.dump();
        line["time"] = 0;
        if (line.contains("failed") || line.contains("link"))
            continue;
        (line["dir"] == "in" ? gotIn : gotOut).push_back(line);
    }
    ASSERT_GE(gotOut.size(), 3u);
    EXPECT_EQ(gotOut.front()["type"], "init");
    EXPECT_EQ(gotOut, expectedOut);
    EXPECT_EQ(gotIn, expectedIn);
    EXPECT_EQ(gotIn[2].dump(),
        "{\"time\":0,\"dir\":\"in\",\"type\":\"setObject\",\"id\":7,\"pairs\":[[\"x\",{\"f\":1.5}],[\"i\",{\"i\":3}]]"
        "}");
    // The frame that ended the link is followed by why.
    auto failed = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.contains("failed"); });
    ASSERT_NE(failed, lines.end());
    EXPECT_EQ((*failed)["type"], "gui");
    EXPECT_EQ(lines.back()["link"], "lost");
}

} // namespace
} // namespace norvash
