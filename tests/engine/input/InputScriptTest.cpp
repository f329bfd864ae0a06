/*
 * Checks the text format of input scripts, from parsing to playback. The first two tests parse
 * strings held in memory, one with valid lines and one with a bad line among good ones. The last
 * loads a script from disk and feeds it into the static Input state frame by frame, so it resets
 * that state before and after.
 */
#include "engine/platform/InputScript.h"
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace norvash {
namespace {

TEST(InputScriptTest, ParsesEveryEventKind)
{
    std::string error;
    // Besides the eight events, the text holds a comment, an empty line, a line of blanks only and
    // a CRLF ending, none of which may yield an event or an error.
    auto script = InputScript::Parse("# a comment\n"
                                     "\n"
                                     "0.5 down 10 20\n"
                                     "0.75 move 11.5 21\r\n"
                                     "1 up 12 22\n"
                                     "   \t\n"
                                     "2 key LeftArrow down\n"
                                     "2 key Joystick3Button19 up\n"
                                     "3 text  h\xC3\xA9llo world \n"
                                     "4 wheel -1.5\n"
                                     "4 text\n",
        "s.txt", error);
    ASSERT_TRUE(script) << error;
    const auto& e = script->Events();
    // An ASSERT, because the lines below index up to e[7] and must not run on a shorter list.
    ASSERT_EQ(e.size(), 8u);
    using K = InputEvent::Kind;
    EXPECT_EQ(e[0].time, 0.5);
    EXPECT_EQ(e[0].event.kind, K::PointerDown);
    EXPECT_EQ(e[0].event.position, (Vec2 { 10, 20 }));
    EXPECT_EQ(e[1].event.kind, K::PointerMove);
    EXPECT_EQ(e[1].event.position, (Vec2 { 11.5f, 21 }));
    EXPECT_EQ(e[2].event.kind, K::PointerUp);
    EXPECT_EQ(e[3].event.kind, K::KeyDown);
    EXPECT_EQ(e[3].event.key, KeyCode::LeftArrow);
    EXPECT_EQ(e[4].event.kind, K::KeyUp);
    EXPECT_EQ(e[4].event.key, JoystickButton(3, 19));
    EXPECT_EQ(e[5].event.kind, K::Text);
    EXPECT_EQ(e[5].event.text, " h\xC3\xA9llo world ") << "the rest of the line after one blank";
    EXPECT_EQ(e[6].event.kind, K::Wheel);
    EXPECT_EQ(e[6].event.wheel, -1.5f);
    // A text event with nothing after the word is still an event, with an empty string.
    EXPECT_EQ(e[7].event.text, "");
}

TEST(InputScriptTest, RefusesABadLineNamingFileAndLine)
{
    struct Case {
        const char* line;
        const char* message;
    };
    // Times must be whole, finite and not negative: "nan" and "1x" both begin like numbers yet are
    // refused. "None" is refused here although Input::KeyFromName knows it.
    const Case cases[] = {
        { "down 1 2", "expected a time" },
        { "-1 down 1 2", "expected a time" },
        { "nan down 1 2", "expected a time" },
        { "1x down 1 2", "expected a time" },
        { "1 down 1", "expected 'down X Y'" },
        { "1 move 1 2 3", "expected 'move X Y'" },
        { "1 up a b", "expected 'up X Y'" },
        { "1 key LeftCommand down", "unknown key name 'LeftCommand'" },
        { "1 key None down", "unknown key name 'None'" },
        { "1 key A pressed", "expected 'key NAME down'" },
        { "1 key A", "expected 'key NAME down'" },
        { "1 wheel", "expected 'wheel DY'" },
        { "1 wheel 2 3", "expected 'wheel DY'" },
        { "1 click 1 2", "unknown event 'click'" },
        { "1", "unknown event ''" },
    };
    for (const Case& c : cases) {
        std::string error;
        // The bad line is always the third, after a good event and a comment, so the expected
        // prefix "in.txt:3: " also proves that comment lines are counted. The good line after it
        // must not rescue the script.
        auto script
            = InputScript::Parse(std::string("0 down 1 1\n# fine\n") + c.line + "\n1 up 1 1\n", "in.txt", error);
        EXPECT_FALSE(script) << c.line;
        EXPECT_EQ(error.rfind("in.txt:3: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.line << " gave " << error;
    }
}

TEST(InputScriptTest, FeedsEventsOnceTheirTimeHasCome)
{
    // The process id in the name keeps test processes running at the same time off each other's
    // file.
    auto path = std::filesystem::temp_directory_path() / ("norvash-script-" + std::to_string(::getpid()) + ".txt");
    // The temporary stream is closed at the end of this statement, so the text is complete before
    // Load reads it. The Space press stands before the earlier pointer event to test the sorting.
    std::ofstream(path) << "1 key Space down\n0.5 down 5 10\n1 key Space up\n";
    std::string error;
    auto script = InputScript::Load(path, error);
    // Removed before the assertion, so that a failed load leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->Events()[0].time, 0.5) << "events are in time order";

    Input::Reset();
    Input::SetScreenSize({ 100, 200 });
    Input::BeginFrame();
    script->Feed(0.4);
    EXPECT_FALSE(Input::PointerDown());
    Input::BeginFrame();
    script->Feed(0.5);
    EXPECT_TRUE(Input::PointerDown());
    // Scripts measure y from the top and Input from the bottom: 200 - 10 = 190.
    EXPECT_EQ(Input::PointerPosition(), (Vec2 { 5, 190 }));
    Input::BeginFrame();
    script->Feed(1.2);
    // Both Space events carry time 1 and arrive in one frame. They must keep their file order,
    // since a release fed before its press would be ignored.
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_TRUE(script->Finished());
    Input::Reset();

    EXPECT_FALSE(InputScript::Load("/nonexistent/script.txt", error));
    EXPECT_NE(error.find("/nonexistent/script.txt"), std::string::npos);
}

} // namespace
} // namespace norvash
