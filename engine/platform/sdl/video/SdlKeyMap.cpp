/*
 * Translates SDL key codes and mouse button numbers into the engine's KeyCode, holding no state.
 * Keys that run consecutively on both sides are shifted by their distance from the first of the
 * run, and the rest go through a switch. Whatever has no counterpart becomes KeyCode::None, which
 * SdlPlatform::ApplySdlEvent drops on press and release alike, so such a key cannot stay held.
 */
#include "engine/platform/sdl/video/SdlKeyMap.h"

#include <SDL.h>

namespace norvash {

// SDL names a key by the character it gives without modifiers, so Shift+C still arrives as SDLK_c
// and only the lowercase range is needed. The ranges and the switch cases do not overlap, so their
// order does not affect the result.
KeyCode SdlKeyMap::FromSdl(int32_t key)
{
    // Relies on KeyCode listing each run in SDL's order without gaps: SDLK_c is SDLK_a + 2 and so
    // gives KeyCode::A + 2. Inserting a value inside a run of KeyCode would shift the keys after
    // it.
    auto offset = [](KeyCode first, int32_t n) { return static_cast<KeyCode>(static_cast<int>(first) + n); };
    if (key >= SDLK_a && key <= SDLK_z)
        return offset(KeyCode::A, key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return offset(KeyCode::Alpha0, key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return offset(KeyCode::F1, key - SDLK_F1);
    // SDL's codes for F13 and up do not follow on from F12, so they need a range of their own. F16
    // and above end as None.
    if (key >= SDLK_F13 && key <= SDLK_F15)
        return offset(KeyCode::F13, key - SDLK_F13);
    // SDL puts keypad 0 after keypad 9, not before 1, so the run starts at 1 and 0 is handled in
    // the switch.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return offset(KeyCode::Keypad1, key - SDLK_KP_1);
    switch (key) {
    case SDLK_KP_0:
        return KeyCode::Keypad0;
    case SDLK_KP_PERIOD:
        return KeyCode::KeypadPeriod;
    case SDLK_KP_DIVIDE:
        return KeyCode::KeypadDivide;
    case SDLK_KP_MULTIPLY:
        return KeyCode::KeypadMultiply;
    case SDLK_KP_MINUS:
        return KeyCode::KeypadMinus;
    case SDLK_KP_PLUS:
        return KeyCode::KeypadPlus;
    case SDLK_KP_ENTER:
        return KeyCode::KeypadEnter;
    case SDLK_KP_EQUALS:
        return KeyCode::KeypadEquals;
    case SDLK_BACKSPACE:
        return KeyCode::Backspace;
    case SDLK_DELETE:
        return KeyCode::Delete;
    case SDLK_TAB:
        return KeyCode::Tab;
    case SDLK_CLEAR:
        return KeyCode::Clear;
    case SDLK_RETURN:
        return KeyCode::Return;
    case SDLK_PAUSE:
        return KeyCode::Pause;
    case SDLK_ESCAPE:
        return KeyCode::Escape;
    case SDLK_SPACE:
        return KeyCode::Space;
    case SDLK_UP:
        return KeyCode::UpArrow;
    case SDLK_DOWN:
        return KeyCode::DownArrow;
    case SDLK_RIGHT:
        return KeyCode::RightArrow;
    case SDLK_LEFT:
        return KeyCode::LeftArrow;
    case SDLK_INSERT:
        return KeyCode::Insert;
    case SDLK_HOME:
        return KeyCode::Home;
    case SDLK_END:
        return KeyCode::End;
    case SDLK_PAGEUP:
        return KeyCode::PageUp;
    case SDLK_PAGEDOWN:
        return KeyCode::PageDown;
    // These symbols arrive only from layouts where the key gives them unshifted; on a US layout
    // Shift+1 is still SDLK_1 and returns Alpha1.
    case SDLK_EXCLAIM:
        return KeyCode::Exclaim;
    case SDLK_QUOTEDBL:
        return KeyCode::DoubleQuote;
    case SDLK_HASH:
        return KeyCode::Hash;
    case SDLK_DOLLAR:
        return KeyCode::Dollar;
    case SDLK_PERCENT:
        return KeyCode::Percent;
    case SDLK_AMPERSAND:
        return KeyCode::Ampersand;
    case SDLK_QUOTE:
        return KeyCode::Quote;
    case SDLK_LEFTPAREN:
        return KeyCode::LeftParen;
    case SDLK_RIGHTPAREN:
        return KeyCode::RightParen;
    case SDLK_ASTERISK:
        return KeyCode::Asterisk;
    case SDLK_PLUS:
        return KeyCode::Plus;
    case SDLK_COMMA:
        return KeyCode::Comma;
    case SDLK_MINUS:
        return KeyCode::Minus;
    case SDLK_PERIOD:
        return KeyCode::Period;
    case SDLK_SLASH:
        return KeyCode::Slash;
    case SDLK_COLON:
        return KeyCode::Colon;
    case SDLK_SEMICOLON:
        return KeyCode::Semicolon;
    case SDLK_LESS:
        return KeyCode::Less;
    case SDLK_EQUALS:
        return KeyCode::Equals;
    case SDLK_GREATER:
        return KeyCode::Greater;
    case SDLK_QUESTION:
        return KeyCode::Question;
    case SDLK_AT:
        return KeyCode::At;
    case SDLK_LEFTBRACKET:
        return KeyCode::LeftBracket;
    case SDLK_BACKSLASH:
        return KeyCode::Backslash;
    case SDLK_RIGHTBRACKET:
        return KeyCode::RightBracket;
    case SDLK_CARET:
        return KeyCode::Caret;
    case SDLK_UNDERSCORE:
        return KeyCode::Underscore;
    case SDLK_BACKQUOTE:
        return KeyCode::BackQuote;
    // A printable key's SDL code is its character value, so a plain character literal works as a
    // case beside the SDLK names.
    case '{':
        return KeyCode::LeftCurlyBracket;
    case '|':
        return KeyCode::Pipe;
    case '}':
        return KeyCode::RightCurlyBracket;
    case '~':
        return KeyCode::Tilde;
    case SDLK_NUMLOCKCLEAR:
        return KeyCode::Numlock;
    case SDLK_CAPSLOCK:
        return KeyCode::CapsLock;
    case SDLK_SCROLLLOCK:
        return KeyCode::ScrollLock;
    case SDLK_RSHIFT:
        return KeyCode::RightShift;
    case SDLK_LSHIFT:
        return KeyCode::LeftShift;
    case SDLK_RCTRL:
        return KeyCode::RightControl;
    case SDLK_LCTRL:
        return KeyCode::LeftControl;
    case SDLK_RALT:
        return KeyCode::RightAlt;
    case SDLK_LALT:
        return KeyCode::LeftAlt;
    case SDLK_LGUI:
        return KeyCode::LeftMeta;
    case SDLK_RGUI:
        return KeyCode::RightMeta;
    case SDLK_MODE:
        return KeyCode::AltGr;
    case SDLK_HELP:
        return KeyCode::Help;
    case SDLK_PRINTSCREEN:
        return KeyCode::Print;
    case SDLK_SYSREQ:
        return KeyCode::SysReq;
    case SDLK_CANCEL:
        return KeyCode::Break;
    // Two SDL codes share one KeyCode here, so the mapping cannot be reversed.
    case SDLK_MENU:
    case SDLK_APPLICATION:
        return KeyCode::Menu;
    default:
        return KeyCode::None;
    }
}

// A switch rather than an offset, because the orders differ: SDL counts left, middle, right as 1,
// 2, 3, while here right is Mouse1 and middle Mouse2. ApplySdlEvent sends the left button as
// pointer events without asking here.
KeyCode SdlKeyMap::FromSdlMouseButton(int button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return KeyCode::Mouse0;
    case SDL_BUTTON_RIGHT:
        return KeyCode::Mouse1;
    case SDL_BUTTON_MIDDLE:
        return KeyCode::Mouse2;
    case SDL_BUTTON_X1:
        return KeyCode::Mouse3;
    case SDL_BUTTON_X2:
        return KeyCode::Mouse4;
    // SDL names buttons only up to X2, which is 5; the next two are given by number, and 8 or more
    // yields None.
    case 6:
        return KeyCode::Mouse5;
    case 7:
        return KeyCode::Mouse6;
    default:
        return KeyCode::None;
    }
}

} // namespace norvash
