/*
 * Checks the two halves of Input: the table between key names and codes, and the state that
 * injected events leave behind. The state tests follow the engine's order, BeginFrame first, then
 * the injected events, then the queries. Presses, releases, wheel and text belong to one frame,
 * while held keys last across frames. That state is static and shared by all tests, so the fixture
 * resets it around each one.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace norvash {
namespace {

// Every key name the server may send, written out as the protocol lists them.
std::vector<std::string> ListedNames()
{
    // The names are spelled out here and not taken from the engine's table, so that a mistake in
    // the table cannot hide itself.
    std::vector<std::string> names
        = { "None", "Backspace", "Delete", "Tab", "Clear", "Return", "Pause", "Escape", "Space" };
    for (int i = 0; i <= 9; ++i)
        names.push_back("Keypad" + std::to_string(i));
    for (const char* n :
        { "KeypadPeriod", "KeypadDivide", "KeypadMultiply", "KeypadMinus", "KeypadPlus", "KeypadEnter", "KeypadEquals",
            "UpArrow", "DownArrow", "RightArrow", "LeftArrow", "Insert", "Home", "End", "PageUp", "PageDown" })
        names.push_back(n);
    for (int i = 1; i <= 15; ++i)
        names.push_back("F" + std::to_string(i));
    for (int i = 0; i <= 9; ++i)
        names.push_back("Alpha" + std::to_string(i));
    for (const char* n :
        { "Exclaim", "DoubleQuote", "Hash", "Dollar", "Percent", "Ampersand", "Quote", "LeftParen", "RightParen",
            "Asterisk", "Plus", "Comma", "Minus", "Period", "Slash", "Colon", "Semicolon", "Less", "Equals", "Greater",
            "Question", "At", "LeftBracket", "Backslash", "RightBracket", "Caret", "Underscore", "BackQuote" })
        names.push_back(n);
    for (char c = 'A'; c <= 'Z'; ++c)
        names.push_back(std::string(1, c));
    for (const char* n : { "LeftCurlyBracket", "Pipe", "RightCurlyBracket", "Tilde", "Numlock", "CapsLock",
             "ScrollLock", "RightShift", "LeftShift", "RightControl", "LeftControl", "RightAlt", "LeftAlt", "LeftMeta",
             "LeftWindows", "RightMeta", "RightWindows", "AltGr", "Help", "Print", "SysReq", "Break", "Menu" })
        names.push_back(n);
    for (int i = 0; i <= 6; ++i)
        names.push_back("Mouse" + std::to_string(i));
    // Buttons without a joystick number have names and codes of their own, apart from the numbered
    // ones below.
    for (int b = 0; b < 20; ++b)
        names.push_back("JoystickButton" + std::to_string(b));
    // Joysticks count from 1 but buttons from 0, so the names run from Joystick1Button0 to
    // Joystick8Button19, 8 * 20 = 160 in all.
    for (int j = 1; j <= 8; ++j)
        for (int b = 0; b < 20; ++b)
            names.push_back("Joystick" + std::to_string(j) + "Button" + std::to_string(b));
    return names;
}

TEST(KeyNameTest, EveryListedNameRoundTripsThroughADistinctCode)
{
    std::set<KeyCode> codes;
    for (const std::string& name : ListedNames()) {
        auto code = Input::KeyFromName(name);
        // Stops the test on an unknown name, as the lines below dereference the code.
        ASSERT_TRUE(code) << name;
        EXPECT_EQ(Input::NameOf(*code), name);
        // insert reports false when the code is already in the set, which means that two names map
        // to one key.
        EXPECT_TRUE(codes.insert(*code).second) << name << " shares a code";
    }
    // The loop above proves that names have codes; this proves the reverse. A key added to KeyCode
    // fails here until its name is listed too.
    EXPECT_EQ(codes.size(), static_cast<size_t>(KeyCode::Count)) << "every code has a listed name";
}

// Many of these names lie just outside a valid range: F15, Mouse6, Keypad9 and JoystickButton19
// are the last of their kinds, and joysticks run from 1 to 8.
TEST(KeyNameTest, OtherNamesAreUnknown)
{
    // The meta keys are known by one name each; names compare case-sensitively.
    for (const char* name : { "LeftCommand", "LeftApple", "RightCommand", "RightApple", "a", "space", "", "F16",
             "Mouse7", "JoystickButton20", "Joystick9Button0", "Joystick0Button0", "Keypad10" })
        EXPECT_FALSE(Input::KeyFromName(name)) << name;
    // A number that is no key's code gets the name of the None key, not an empty string.
    EXPECT_EQ(Input::NameOf(static_cast<KeyCode>(60000)), "None");
}

class InputStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Input::Reset();
        // The height matters to the pointer test, which expects y to be turned over against 1920.
        Input::SetScreenSize({ 1080, 1920 });
    }
    void TearDown() override { Input::Reset(); }
};

// Follows one key through press, repeat and release, with BeginFrame between the steps to clear
// what lasts a single frame. GetKeyDown and GetKeyUp report changes, GetKey the state after the
// latest event.
TEST_F(InputStateTest, KeyDownAndUpLastOneFrameHeldLasts)
{
    Input::BeginFrame();
    Input::InjectKey(KeyCode::A, true);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
    EXPECT_TRUE(Input::GetKey(KeyCode::A));
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::A));

    Input::BeginFrame();
    Input::InjectKey(KeyCode::A, true); // a repeat of a held key is no new press
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::A));
    EXPECT_TRUE(Input::GetKey(KeyCode::A));

    Input::BeginFrame();
    Input::InjectKey(KeyCode::A, false);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::A));
    EXPECT_FALSE(Input::GetKey(KeyCode::A));

    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::A));
    Input::InjectKey(KeyCode::B, false); // a release of a key not held is ignored
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::B));

    // A tap within one frame is both a press and a release.
    Input::InjectKey(KeyCode::C, true);
    // The release must not erase the press recorded in the same frame, or a quick tap would go
    // unnoticed by code that looks once per frame.
    Input::InjectKey(KeyCode::C, false);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::C));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::C));
    EXPECT_FALSE(Input::GetKey(KeyCode::C));
}

// Events give y from the top of the screen and Input reports it from the bottom: 1920 - 20 = 1900,
// and 1920 at the lower edge becomes 0. Each pointer press or release must also show as the key
// Mouse0.
TEST_F(InputStateTest, PointerIsMeasuredUpwardAndIsMouse0)
{
    Input::BeginFrame();
    Input::InjectPointer(InputEvent::Kind::PointerDown, { 100, 20 });
    EXPECT_EQ(Input::PointerPosition(), (Vec2 { 100, 1900 }));
    EXPECT_TRUE(Input::PointerDown());
    EXPECT_TRUE(Input::PointerHeld());
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Mouse0));

    Input::BeginFrame();
    Input::InjectPointer(InputEvent::Kind::PointerMove, { 110, 1920 });
    EXPECT_EQ(Input::PointerPosition(), (Vec2 { 110, 0 }));
    EXPECT_FALSE(Input::PointerDown());
    EXPECT_TRUE(Input::PointerHeld());

    Input::BeginFrame();
    // A release carries a position of its own, which replaces that of the last move.
    Input::InjectPointer(InputEvent::Kind::PointerUp, { 120, 960 });
    EXPECT_TRUE(Input::PointerUp());
    EXPECT_FALSE(Input::PointerHeld());
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Mouse0));
    EXPECT_EQ(Input::PointerPosition(), (Vec2 { 120, 960 }));
}

// Wheel steps are summed, 1 - 0.5 = 0.5, and texts joined in the order they came. BeginFrame
// empties both.
TEST_F(InputStateTest, WheelAndTextAddUpWithinAFrame)
{
    Input::BeginFrame();
    Input::InjectWheel(1);
    Input::InjectWheel(-0.5f);
    Input::InjectText("h\xC3\xA9");
    Input::InjectText("!");
    EXPECT_FLOAT_EQ(Input::WheelDelta(), 0.5f);
    EXPECT_EQ(Input::TextTyped(), "h\xC3\xA9!");
    Input::BeginFrame();
    EXPECT_EQ(Input::WheelDelta(), 0);
    EXPECT_EQ(Input::TextTyped(), "");
}

TEST_F(InputStateTest, LosingTheFocusReleasesEverythingHeld)
{
    Input::BeginFrame();
    Input::InjectKey(KeyCode::LeftShift, true);
    Input::InjectPointer(InputEvent::Kind::PointerDown, { 1, 1 });
    // A new frame separates the presses from ReleaseAll, so the releases seen below concern keys
    // held over from an earlier frame.
    Input::BeginFrame();
    Input::ReleaseAll();
    // ReleaseAll reports ordinary releases and does not just clear the held state, so code waiting
    // for a key or pointer to go up still sees it happen.
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::LeftShift));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Mouse0));
    EXPECT_TRUE(Input::PointerUp());
    EXPECT_FALSE(Input::GetKey(KeyCode::LeftShift));
    EXPECT_FALSE(Input::PointerHeld());
}

TEST_F(InputStateTest, TextInputCallsThePlatformHook)
{
    std::vector<bool> calls;
    // The hook refers to the local vector, so it has to be taken out again before the test
    // returns.
    Input::SetTextInputHook([&](bool on) { calls.push_back(on); });
    Input::StartTextInput();
    EXPECT_TRUE(Input::TextInputActive());
    Input::StopTextInput();
    EXPECT_FALSE(Input::TextInputActive());
    Input::SetTextInputHook(nullptr);
    // Exactly one call for the start and one for the stop; removing the hook makes no call of its
    // own.
    EXPECT_EQ(calls, (std::vector<bool> { true, false }));
}

} // namespace
} // namespace norvash
