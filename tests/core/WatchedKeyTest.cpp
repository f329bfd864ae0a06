#include "core/Main.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "net/ValueMap.h"
#include "tests/core/ClientFixture.h"

#include <gtest/gtest.h>

namespace norvash {
namespace {

// Watched keys against a scripted server, with the real GUI templates: what reaches the server,
// and in which order, when a key's press comes with UI changes of the same frame.
class WatchedKeyTest : public test::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        StartPastFirstFlush();
    }

    void Frame(KeyCode key, bool down)
    {
        input.QueueKey(key, down);
        RunFrames(1);
    }
};

TEST_F(WatchedKeyTest, ReturnThatEndsEditingComesAfterTheTextItSubmits)
{
    OutPacket create = Gui("f", -1, Value(ValueMap { { "type", "Input" } }));
    peer->Send(std::move(create));
    peer->Send(Gui("f.focus"));
    RunFrames(2);
    Main& main = *Main::instance;
    main.keys = { KeyCode::Return };
    input.QueueText("hi");
    RunFrames(1);
    Frame(KeyCode::Return, true);
    Frame(KeyCode::Return, false);
    EXPECT_EQ(Describe(FramesAfter(12)), (std::vector<std::string> { "f.text=hi", "key Return 1", "key Return 0" }));
}

TEST_F(WatchedKeyTest, KeyTappedWithinOneFrameSendsItsPressThenItsRelease)
{
    Main& main = *Main::instance;
    main.keys = { KeyCode::Space, KeyCode::A };
    // A quick tap: both events land in one frame.
    input.QueueKey(KeyCode::Space, true);
    input.QueueKey(KeyCode::Space, false);
    RunFrames(1);
    EXPECT_TRUE(main.pressedKeys.empty()) << "the server knows the key is up";
    // Held, then released and pressed again within one frame: still held at its end.
    Frame(KeyCode::A, true);
    input.QueueKey(KeyCode::A, false);
    input.QueueKey(KeyCode::A, true);
    RunFrames(1);
    EXPECT_EQ(main.pressedKeys, (std::set<KeyCode> { KeyCode::A }));
    Frame(KeyCode::A, false);
    EXPECT_EQ(Describe(FramesAfter(12)),
        (std::vector<std::string> { "key Space 1", "key Space 0", "key A 1", "key A 0", "key A 1", "key A 0" }));
}

TEST_F(WatchedKeyTest, LetterTappedWhileTypingIsNotReportedAtAll)
{
    Main& main = *Main::instance;
    main.keys = { KeyCode::A };
    SceneObject& fieldObject = main.canvas->Object().AddChild("field");
    fieldObject.GetRect();
    fieldObject.AddComponent<InputField>().ActivateInputField();
    input.QueueKey(KeyCode::A, true);
    input.QueueKey(KeyCode::A, false);
    RunFrames(1);
    EXPECT_TRUE(Describe(FramesAfter(12)).empty());
}

} // namespace
} // namespace norvash
