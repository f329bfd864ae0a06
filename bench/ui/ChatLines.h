#pragma once

// The chat that the chat benchmarks draw, whatever draws it: the screen, the canvas scale, the
// scroll view's place on the screen, the lines' font, size, colour and spacing, and their texts;
// the scroll list of them as the client's UI holds it, and the memory the process holds.

#include "engine/core/Color.h"
#include "engine/core/RectF.h"
#include "engine/core/Vec2.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "engine/ui/VerticalLayoutGroup.h"

#include <fstream>
#include <functional>
#include <malloc.h>
#include <string>
#include <unistd.h>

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

// The scene holds a canvas of the screen's size with the chat's scroll list of lines, added a
// batch at a time; after each batch is laid out and scrolled to the newest line, afterBatch runs
// (drawing a frame, or nothing).
inline void Build(int lines, Vec2 screen, const std::function<void()>& afterBatch)
{
    Scene::Clear();
    SceneObject& root = Scene::CreateObject("Canvas");
    auto& canvas = root.AddComponent<Canvas>();
    canvas.scaleFactor = kScale;
    canvas.SetScreenSize(screen);
    SceneObject& view = root.AddChild("Chat");
    Rect& v = view.GetRect();
    v.anchorMin = { kView.x, kView.y };
    v.anchorMax = { kView.x + kView.width, kView.y + kView.height };
    v.sizeDelta = { 0, 0 };
    view.AddComponent<UIImage>().color = kViewColor;
    view.AddComponent<RectMask>();
    SceneObject& content = view.AddChild("Content");
    Rect& c = content.GetRect();
    c.anchorMin = { 0, 1 };
    c.anchorMax = { 1, 1 };
    c.pivot = { 0, 1 };
    c.sizeDelta = { 0, 0 };
    auto& column = content.AddComponent<VerticalLayoutGroup>();
    column.childForceExpandHeight = false;
    column.spacing = kSpacing;
    content.AddComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    auto& scroll = view.AddComponent<ScrollView>();
    scroll.content = Handle<SceneObject>(&content);
    scroll.viewport = Handle<SceneObject>(&view);
    for (int i = 0; i < lines; ++i) {
        auto& t = content.AddChild("Line").AddComponent<UIText>();
        t.text = Line(i);
        t.font = kFont;
        t.fontSize = kFontSize;
        t.color = kTextColor;
        if (i % kBatch == kBatch - 1 || i == lines - 1) {
            canvas.RebuildLayout();
            scroll.SetNormalizedPosition({ 0, 0 });
            afterBatch();
        }
    }
}

// Bytes the allocator has handed out and not had back.
inline double HeapBytes()
{
    struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

// Bytes of the process in memory.
inline double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE));
}

} // namespace norvash::chat
