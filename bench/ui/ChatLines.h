#pragma once

// The chat that the chat benchmarks draw, whatever draws it: the screen, the canvas scale, the
// scroll view's place on the screen, the lines' font, size, colour and spacing, and their texts.

#include "engine/core/Color.h"
#include "engine/core/RectF.h"
#include "engine/core/Vec2.h"

#include <string>

namespace norvash::chat {

inline constexpr Vec2 kScreen { 1080, 1920 };
inline constexpr float kScale = 1.5f;
// The scroll view, as fractions of the screen from its bottom left: x, y, width, height.
inline constexpr RectF kView { 0.03f, 0.74f, 0.94f, 0.12f };
inline constexpr Color kViewColor { 0.05f, 0.06f, 0.09f, 1 };
inline constexpr const char* kFont = "sans-serif";
// Canvas units (pixels at kScale).
inline constexpr float kFontSize = 20;
inline constexpr float kSpacing = 4;
inline constexpr Color kTextColor { 0.95f, 0.95f, 0.97f, 1 };
// Lines come this many at a time, each batch drawn, so that every line is on screen for a
// frame before it scrolls away, as in the lobby.
inline constexpr int kBatch = 4;

inline std::string Line(int i)
{
    return "Player" + std::to_string(i % 7) + ": anyone up for a round of dice? This is line " + std::to_string(i);
}

} // namespace norvash::chat
