#pragma once

#include "engine/core/Color.h"
#include "engine/core/RectF.h"
#include "engine/core/Vec2.h"
#include "engine/input/KeyCode.h"
#include "engine/render/RenderDevice.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace norvash {

class Canvas;
class GUINode;
class SceneObject;
class UIImage;
class UIText;

// The inspector: an overlay for game-server developers, opened and closed with F12 (or open
// from the start with --inspect), with three tabs:
//   Packets  the last frames of both directions as the inspector log decoded them, newest at
//            the bottom, filtered by typing part of a key path; a frame that ended the link in
//            red, with its error.
//   GUI      the node tree as the server addresses it: ids, kinds, templates, active flags and
//            rectangles in pixels. The pointer over a line outlines its node; a click on the
//            game's screen selects the node under it; Return (or a click on the details) shows
//            the selected node's messages on the Packets tab.
//   World    the registered objects by id with sheet, animation, position and fade state, and
//            the selected object's visual data as a tree; the selected object is outlined, and
//            a click on the world selects the object under it.
// Tab changes tabs, Up and Down move the selection, the wheel, Page Up and Page Down scroll,
// Backspace and Escape edit the filter.
//
// It lives outside the GUI tree: a canvas of its own on a top-level object, drawn above every
// other canvas, with nothing a server's key path can reach and no setters. While it is open the
// keyboard is its own, and so is the pointer over its panel and, on the GUI and World tabs, over
// the rest of the screen: TakeInput, which runs right after the platform's events
// (InspectorPlatform), takes those events out of the frame's input before any game code sees
// them, so that nothing of them reaches the server. A press that began on the game before it
// opened, and the pointer over the game on the Packets tab, stay the game's.
//
// Closed, it has no objects at all, and costs one test per frame (F12) and, through the frame
// tap, one per packet. Opening it the first time starts the inspector log; from then on the log
// keeps the link's frames while it is closed as well.
class Inspector : public Component, public DrawLayer {
public:
    enum class Tab { Packets, Gui, World };

    // The overlay's canvas order: above every game canvas, below the replay's strip.
    static constexpr int kSortOrder = 1 << 20;

    // Static, so that a reconnect's new scene gets the inspector back as it was.
    static inline Tab tab = Tab::Packets;
    static inline std::string filter;

    static bool IsOpen() { return open_; }
    // Opens (starting the log, building the overlay in the next frame's input step) or closes.
    static void SetOpen(bool open);
    // The live overlay, or null while it is closed or not built yet.
    static Inspector* Instance() { return instance_.Get(); }

    // Right after the platform's events, each frame: F12, and while open the taking of the
    // frame's keys, typed text and the pointer events that are the inspector's.
    static void TakeInput();
    // Closed, no log, Packets tab, no filter (tests, the end of the program).
    static void Reset();

    struct Row {
        std::string text;
        Color color;
        // What the row stands for: a log entry (by serial), a node, a world object.
        long serial = 0;
        Handle<GUINode> node;
        uint32_t objectId = 0;
        bool isObject = false;
    };
    // Every row of the current tab (the list shows the part that fits).
    const std::vector<Row>& Rows() const { return rows_; }
    int SelectedRow() const { return selected_; }
    const std::string& DetailsText() const;
    void SelectTab(Tab next);
    // Selects a node's or an object's row, as a click on the screen does.
    void SelectNode(const GUINode& node);
    void SelectObject(uint32_t id);
    // The rectangles outlined now, in screen pixels from the top left.
    std::vector<RectF> Outlines() const;
    // The panel in screen pixels, y upward (as the pointer).
    RectF PanelPixels() const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    int DrawOrder() const override { return 1000 + kSortOrder - 1; }
    void Draw(RenderDevice& device) override;

private:
    struct Widget {
        Handle<SceneObject> object;
        Handle<UIImage> image;
        Handle<UIText> text;
    };
    // What TakeInput took for the inspector in this frame.
    struct FrameInput {
        std::vector<KeyCode> keys;
        std::string text;
        bool pressed = false;
        Vec2 position;
        float wheel = 0;
    };

    static void Create();
    static void Strip(bool keepPointer, bool keepWheel);

    void Build();
    void Layout();
    void HandleInput();
    void HandleKey(KeyCode key);
    void HandlePress(Vec2 position);
    void Refresh(bool force);
    void RebuildPackets();
    void RebuildGui();
    void RebuildWorld();
    void ShowRows();
    void UpdateDetails();
    void Scroll(int rows);
    void MoveSelection(int step);
    void SelectIndex(int index);
    void ShowMessagesOfSelection();
    int VisibleRows() const;
    int RowAt(Vec2 position) const;
    GUINode* NodeAt(Vec2 position) const;

    static inline bool open_ = false;
    static inline Handle<Inspector> instance_;
    static FrameInput input_;
    // Whether the pointer's current press is the inspector's.
    static inline bool ownsPress_ = false;

    Canvas* canvas_ = nullptr;
    Widget panel_;
    Widget tabs_[3];
    Widget hint_;
    Widget filterBox_;
    Widget list_;
    Widget details_;
    std::vector<Widget> rowWidgets_;
    std::vector<Row> rows_;
    int first_ = 0;
    int selected_ = -1;
    int hovered_ = -1;
    bool stickToEnd_ = true;
    long shownVersion_ = -1;
    std::string shownFilter_;
    Tab shownTab_ = Tab::Packets;
    double nextRefresh_ = 0;
    bool landscape_ = false;
    float scale_ = 0;
    std::string details_Text_;
    // What is selected, kept across rebuilds of the rows.
    long selectedSerial_ = 0;
    Handle<GUINode> selectedNode_;
    uint32_t selectedObject_ = 0;
    bool hasSelectedObject_ = false;
};

} // namespace norvash
