#pragma once

#include <cstdint>

namespace norvash {

// The keys, mouse buttons and joystick buttons that the client tells apart. Their names (see
// Input::NameOf) are what travels between client and server.
enum class KeyCode : uint16_t {
    None,
    Backspace, Delete, Tab, Clear, Return, Pause, Escape, Space,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadPeriod, KeypadDivide, KeypadMultiply, KeypadMinus, KeypadPlus, KeypadEnter, KeypadEquals,
    UpArrow, DownArrow, RightArrow, LeftArrow, Insert, Home, End, PageUp, PageDown,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Exclaim, DoubleQuote, Hash, Dollar, Percent, Ampersand, Quote, LeftParen, RightParen, Asterisk, Plus, Comma,
    Minus, Period, Slash, Colon, Semicolon, Less, Equals, Greater, Question, At, LeftBracket, Backslash,
    RightBracket, Caret, Underscore, BackQuote,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    LeftCurlyBracket, Pipe, RightCurlyBracket, Tilde,
    Numlock, CapsLock, ScrollLock, RightShift, LeftShift, RightControl, LeftControl, RightAlt, LeftAlt,
    LeftMeta, LeftWindows, RightMeta, RightWindows, AltGr, Help, Print, SysReq, Break, Menu,
    Mouse0, Mouse1, Mouse2, Mouse3, Mouse4, Mouse5, Mouse6,
    // Twenty buttons of any joystick, then twenty for each of joysticks 1 to 8.
    JoystickButton0,
    Joystick1Button0 = JoystickButton0 + 20,
    Joystick2Button0 = Joystick1Button0 + 20,
    Joystick3Button0 = Joystick2Button0 + 20,
    Joystick4Button0 = Joystick3Button0 + 20,
    Joystick5Button0 = Joystick4Button0 + 20,
    Joystick6Button0 = Joystick5Button0 + 20,
    Joystick7Button0 = Joystick6Button0 + 20,
    Joystick8Button0 = Joystick7Button0 + 20,
    Count = Joystick8Button0 + 20,
};

// Button b (0 to 19) of joystick j (0 for any joystick, 1 to 8 for one).
constexpr KeyCode JoystickButton(int joystick, int button)
{
    return static_cast<KeyCode>(static_cast<int>(KeyCode::JoystickButton0) + joystick * 20 + button);
}

constexpr KeyCode MouseButton(int button)
{
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button);
}

} // namespace norvash
