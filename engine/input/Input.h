#pragma once

#include "engine/core/Vec2.h"
#include "engine/input/InputEvent.h"
#include "engine/input/KeyCode.h"

#include <bitset>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace norvash {

// The input state of the current frame: keys held and pressed or released in this frame, the
// primary pointer (the left mouse button or the first touch), the wheel and the text typed.
// Platforms call BeginFrame at the start of each frame and then Apply for each event; tests do
// the same (or call the Inject helpers) without any platform.
class Input {
public:
    static bool GetKey(KeyCode key) { return held_.test(Index(key)); }
    static bool GetKeyDown(KeyCode key) { return down_.test(Index(key)); }
    static bool GetKeyUp(KeyCode key) { return up_.test(Index(key)); }

    // The key-name table: each key has one name; names are case-sensitive.
    static std::optional<KeyCode> KeyFromName(std::string_view name);
    static std::string_view NameOf(KeyCode key);

    // Screen pixels, y measured upward from the bottom edge (as Camera::WorldToScreen).
    static Vec2 PointerPosition() { return pointerPosition_; }
    static bool PointerDown() { return pointerDown_; }
    static bool PointerUp() { return pointerUp_; }
    static bool PointerHeld() { return pointerHeld_; }
    // Wheel steps this frame, positive away from the user.
    static float WheelDelta() { return wheelDelta_; }
    // UTF-8 typed this frame.
    static const std::string& TextTyped() { return textTyped_; }

    // Asks the platform for text events (on phones this raises the on-screen keyboard).
    static void StartTextInput();
    static void StopTextInput();
    static bool TextInputActive() { return textInputActive_; }
    // The platform's hook for the two calls above (true to start).
    static void SetTextInputHook(std::function<void(bool)> hook) { textInputHook_ = std::move(hook); }

    // The screen height turns the platform's top-left pointer positions upward.
    static void SetScreenSize(Vec2 size) { screenSize_ = size; }
    static Vec2 ScreenSize() { return screenSize_; }

    // Forgets this frame's presses, releases, wheel and text; held keys and the pointer stay.
    static void BeginFrame();
    static void Apply(const InputEvent& event);
    // Releases every held key and the pointer, as releases of this frame (the window lost the
    // focus, so their releases will never be reported).
    static void ReleaseAll();
    // Everything back to nothing held and nothing this frame (tests).
    static void Reset();

    // Shorthands for tests: positions in screen pixels from the top left, like platforms.
    static void InjectKey(KeyCode key, bool down);
    static void InjectPointer(InputEvent::Kind kind, Vec2 topLeftPosition);
    static void InjectWheel(float delta);
    static void InjectText(std::string_view text);

private:
    static constexpr size_t kKeyCount = static_cast<size_t>(KeyCode::Count);
    static size_t Index(KeyCode key)
    {
        size_t i = static_cast<size_t>(key);
        return i < kKeyCount ? i : 0;
    }

    static inline std::bitset<kKeyCount> held_;
    static inline std::bitset<kKeyCount> down_;
    static inline std::bitset<kKeyCount> up_;
    static inline Vec2 pointerPosition_;
    static inline bool pointerDown_ = false;
    static inline bool pointerUp_ = false;
    static inline bool pointerHeld_ = false;
    static inline float wheelDelta_ = 0;
    static inline std::string textTyped_;
    static inline bool textInputActive_ = false;
    static inline std::function<void(bool)> textInputHook_;
    static inline Vec2 screenSize_ { 1080, 1920 };
};

} // namespace norvash
