/*
 * Keeps the per-frame input state and the two-way table between keys and their names. Platform
 * events and the Inject helpers both go through Apply, which updates what is held and records the
 * changes of the current frame. BeginFrame clears those changes and has to run before the frame's
 * events are applied, or it would wipe them. The state is static, so all callers share it, and
 * nothing here locks it.
 */
#include "engine/input/Input.h"

#include <array>
#include <string>
#include <unordered_map>

namespace norvash {

namespace {

// Names of the keys from None to Menu, in KeyCode order; the mouse and joystick buttons are
// numbered and get their names from the loop in Names().
constexpr std::string_view kNamed[] = {
    "None",
    "Backspace",
    "Delete",
    "Tab",
    "Clear",
    "Return",
    "Pause",
    "Escape",
    "Space",
    "Keypad0",
    "Keypad1",
    "Keypad2",
    "Keypad3",
    "Keypad4",
    "Keypad5",
    "Keypad6",
    "Keypad7",
    "Keypad8",
    "Keypad9",
    "KeypadPeriod",
    "KeypadDivide",
    "KeypadMultiply",
    "KeypadMinus",
    "KeypadPlus",
    "KeypadEnter",
    "KeypadEquals",
    "UpArrow",
    "DownArrow",
    "RightArrow",
    "LeftArrow",
    "Insert",
    "Home",
    "End",
    "PageUp",
    "PageDown",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "F13",
    "F14",
    "F15",
    "Alpha0",
    "Alpha1",
    "Alpha2",
    "Alpha3",
    "Alpha4",
    "Alpha5",
    "Alpha6",
    "Alpha7",
    "Alpha8",
    "Alpha9",
    "Exclaim",
    "DoubleQuote",
    "Hash",
    "Dollar",
    "Percent",
    "Ampersand",
    "Quote",
    "LeftParen",
    "RightParen",
    "Asterisk",
    "Plus",
    "Comma",
    "Minus",
    "Period",
    "Slash",
    "Colon",
    "Semicolon",
    "Less",
    "Equals",
    "Greater",
    "Question",
    "At",
    "LeftBracket",
    "Backslash",
    "RightBracket",
    "Caret",
    "Underscore",
    "BackQuote",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "LeftCurlyBracket",
    "Pipe",
    "RightCurlyBracket",
    "Tilde",
    "Numlock",
    "CapsLock",
    "ScrollLock",
    "RightShift",
    "LeftShift",
    "RightControl",
    "LeftControl",
    "RightAlt",
    "LeftAlt",
    // The left and right meta keys are also known as Command and Apple keys; only these names
    // are sent and recognised.
    "LeftMeta",
    "LeftWindows",
    "RightMeta",
    "RightWindows",
    "AltGr",
    "Help",
    "Print",
    "SysReq",
    "Break",
    "Menu",
};
// Catches a name added or dropped without its key, which would shift the names after it. Two
// swapped names would still pass, so the order needs care.
static_assert(std::size(kNamed) == static_cast<size_t>(KeyCode::Mouse0));

// The views in codes point into the strings in names, so a copied table would still refer to the
// original's strings. Names() therefore hands out a reference to a single instance.
struct NameTable {
    std::array<std::string, static_cast<size_t>(KeyCode::Count)> names;
    std::unordered_map<std::string_view, KeyCode> codes;

    NameTable()
    {
        size_t i = 0;
        for (std::string_view n : kNamed)
            names[i++] = std::string(n);
        for (int b = 0; b < 7; ++b)
            names[static_cast<size_t>(MouseButton(b))] = "Mouse" + std::to_string(b);
        // Joystick 0 stands for any joystick and has no number in its name: (0, 3) gives
        // "Joystick0" no place and becomes "JoystickButton3", while (2, 3) is 43 past
        // JoystickButton0 and becomes "Joystick2Button3".
        for (int j = 0; j <= 8; ++j) {
            std::string prefix = j == 0 ? "Joystick" : "Joystick" + std::to_string(j);
            for (int b = 0; b < 20; ++b)
                names[static_cast<size_t>(JoystickButton(j, b))] = prefix + "Button" + std::to_string(b);
        }
        // Runs only once all names are final, since assigning a string later could leave its view
        // dangling.
        for (size_t k = 0; k < names.size(); ++k)
            codes.emplace(names[k], static_cast<KeyCode>(k));
    }
};

const NameTable& Names()
{
    static const NameTable table;
    return table;
}

} // namespace

// The match is exact. "None" is a name like the others and yields KeyCode::None, whereas an
// unknown name yields nullopt.
std::optional<KeyCode> Input::KeyFromName(std::string_view name)
{
    const auto& codes = Names().codes;
    auto it = codes.find(name);
    if (it == codes.end())
        return std::nullopt;
    return it->second;
}

std::string_view Input::NameOf(KeyCode key)
{
    size_t i = static_cast<size_t>(key);
    // A value outside the enum is named "None", in line with Index(), which maps it to 0.
    if (i >= kKeyCount)
        return Names().names[0];
    return Names().names[i];
}

void Input::StartTextInput()
{
    // Set before the hook runs, so a hook that asks TextInputActive() sees the new state. Without
    // a hook only the flag changes.
    textInputActive_ = true;
    if (textInputHook_)
        textInputHook_(true);
}

void Input::StopTextInput()
{
    textInputActive_ = false;
    if (textInputHook_)
        textInputHook_(false);
}

void Input::BeginFrame()
{
    down_.reset();
    up_.reset();
    pointerDown_ = false;
    pointerUp_ = false;
    wheelDelta_ = 0;
    textTyped_.clear();
}

void Input::Apply(const InputEvent& event)
{
    auto press = [](KeyCode key) {
        size_t i = Index(key);
        if (i == 0 || held_.test(i))
            return; // key repeat, or no key
        held_.set(i);
        down_.set(i);
    };
    // A release counts only for a held key, so a late KeyUp after ReleaseAll is not reported
    // twice. A tap within one frame leaves both down_ and up_ set and held_ clear.
    auto release = [](KeyCode key) {
        size_t i = Index(key);
        if (i == 0 || !held_.test(i))
            return;
        held_.reset(i);
        up_.set(i);
    };
    // Flips y with the screen height known at the time of the event: at height 1920, 100 from the
    // top becomes 1820 from the bottom.
    auto place = [](Vec2 topLeft) { pointerPosition_ = { topLeft.x, screenSize_.y - topLeft.y }; };

    switch (event.kind) {
    case InputEvent::Kind::KeyDown:
        press(event.key);
        break;
    case InputEvent::Kind::KeyUp:
        release(event.key);
        break;
    case InputEvent::Kind::PointerDown:
        place(event.position);
        if (!pointerHeld_) {
            pointerHeld_ = true;
            pointerDown_ = true;
        }
        // The pointer also acts as Mouse0, but the two are tracked apart: a KeyDown of Mouse0 does
        // not set pointerHeld_.
        press(KeyCode::Mouse0);
        break;
    case InputEvent::Kind::PointerMove:
        place(event.position);
        break;
    case InputEvent::Kind::PointerUp:
        place(event.position);
        if (pointerHeld_) {
            pointerHeld_ = false;
            pointerUp_ = true;
        }
        release(KeyCode::Mouse0);
        break;
    case InputEvent::Kind::Wheel:
        // Several wheel events in a frame add up, so steps of 1 and -1 cancel out.
        wheelDelta_ += event.wheel;
        break;
    case InputEvent::Kind::Text:
        textTyped_ += event.text;
        break;
    }
}

void Input::ReleaseAll()
{
    // Must precede the reset of held_, which it reads. Merging keeps the releases already recorded
    // in this frame.
    up_ |= held_;
    held_.reset();
    if (pointerHeld_) {
        pointerHeld_ = false;
        pointerUp_ = true;
    }
}

// The text input hook and the screen size are kept, and the hook is not called.
void Input::Reset()
{
    held_.reset();
    BeginFrame();
    pointerHeld_ = false;
    pointerPosition_ = {};
    textInputActive_ = false;
}

void Input::InjectKey(KeyCode key, bool down)
{
    InputEvent e;
    e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.key = key;
    Apply(e);
}

void Input::InjectPointer(InputEvent::Kind kind, Vec2 topLeftPosition)
{
    InputEvent e;
    e.kind = kind;
    e.position = topLeftPosition;
    Apply(e);
}

void Input::InjectWheel(float delta)
{
    InputEvent e;
    e.kind = InputEvent::Kind::Wheel;
    e.wheel = delta;
    Apply(e);
}

void Input::InjectText(std::string_view text)
{
    InputEvent e;
    e.kind = InputEvent::Kind::Text;
    e.text = std::string(text);
    Apply(e);
}

} // namespace norvash
