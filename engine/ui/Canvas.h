#pragma once

#include "engine/core/RectF.h"
#include "engine/core/Vec2.h"
#include "engine/render/RenderDevice.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/ui/LayoutSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace norvash {

class Graphic;
class UiPainter;

// The root of a UI: its object's rectangle covers the whole screen, measured in canvas units
// (canvas units times scaleFactor are pixels). Each frame, before the canvas is drawn over the
// world, its layout is brought up to date; then its objects' graphics are drawn in hierarchy
// order, clipped by masks. Canvases with a higher sortOrder are drawn, and hit, above others.
class Canvas : public Component, public DrawLayer {
public:
    float scaleFactor = 1;
    int sortOrder = 0;

    // The scale factor in force: scaleFactor, or 1 while it is not above 0.
    float Scale() const { return scaleFactor > 0 ? scaleFactor : 1; }

    void Awake() override;
    void OnDestroy() override;

    int DrawOrder() const override { return 1000 + sortOrder; }
    void Draw(RenderDevice& device) override;

    // The screen in pixels; follows the device at every draw.
    Vec2 ScreenSize() const { return screenSize_; }
    void SetScreenSize(Vec2 pixels);
    // The canvas's own rectangle in canvas units: (0, 0) to screen size / scale factor.
    RectF CanvasRect() const;

    // Brings the rectangles, layout groups and fitters of the whole canvas up to date now:
    // layout passes until one changes nothing, at most kMaxLayoutPasses. Leaves every active
    // rectangle's computed cache up to date and takes note of the tree for drawing.
    void RebuildLayout();
    static constexpr int kMaxLayoutPasses = 4;
    // A digest of everything the layout reads: rectangles, active flags, children, enabled
    // flags and the inputs of layout sources and controllers. A layout pass runs until it
    // stays the same.
    uint64_t LayoutSignature() const;
    // Whether the next draw lays out: after a change to a rectangle, an active flag, children
    // or components below the canvas (SceneObject's layout notes), to an input of a layout
    // source or controller, to its scale or its screen, or after InvalidateLayout. The texts'
    // inputs are looked at only after a LayoutInput changed somewhere, so a frame without
    // changes costs the same however many texts the canvas holds.
    bool LayoutStale() const;
    // Makes the next draw lay out, as if everything had changed.
    void InvalidateLayout() { laidOut_ = false; }
    // Layout passes run by draws since start-up (tests and benchmarks read it).
    static long DrawLayouts() { return drawLayouts_; }

    // Live canvases, lowest sortOrder first (then the order they woke in).
    static const std::vector<Canvas*>& Sorted();
    // The canvas that holds object (the nearest one up the hierarchy), or null.
    static Canvas* Of(const SceneObject& object);

private:
    // An active object below the canvas as the last layout left it, in hierarchy order: its
    // rectangle, and the extent of everything it and its subtree draw (canvas units); end is
    // the index after its subtree.
    // A node that starts a run of kRun siblings also holds the run's extent and the index
    // after it, so that a long list out of sight is passed over a run at a time.
    struct Node {
        SceneObject* object = nullptr;
        RectF own;
        RectF bounds;
        uint32_t end = 0;
        uint32_t runEnd = 0;
        RectF run;
    };
    static constexpr size_t kRun = 32;
    // A layout source or controller below the canvas and the digest of its inputs then.
    // Those whose every input is a LayoutInput (texts) are checked only once a layout input
    // changed somewhere (LayoutInputs); the others every frame.
    struct Watched {
        Handle<Component> component;
        const LayoutSource* source = nullptr;
        const LayoutController* controller = nullptr;
        uint64_t digest = 0;
        bool enabled = false;
        // A text's string, to fetch ahead of the check.
        const std::string* text = nullptr;
    };
    void ApplyRootRect();
    void TakeNotes();
    void Survey(SceneObject& object, const RectF& parent);
    void DrawNode(size_t& at, UiPainter& painter, float scale);
    static uint64_t Digest(const Watched& w);
    static bool Changed(const std::vector<Watched>& watched);
    static void TakeLayoutTouches();

    Vec2 screenSize_ { 1080, 1920 };
    bool laidOut_ = false;
    // Counted among the readers of the layout notes (from Awake to OnDestroy).
    bool readsLayout_ = false;
    bool touched_ = false;
    float laidOutScale_ = 0;
    Vec2 laidOutScreen_;
    uint64_t freedSeen_ = 0;
    std::vector<Node> nodes_;
    std::vector<Watched> watched_;
    std::vector<Watched> tracked_;
    // The LayoutInputs generation at which tracked_ was last found unchanged.
    mutable uint64_t inputsSeen_ = 0;
    // The graphics drawn in the last draw, and those of this one.
    std::vector<Handle<Graphic>> drawn_;
    std::vector<Handle<Graphic>> drawing_;
    static inline uint64_t draws_ = 0;
    static inline long drawLayouts_ = 0;
    static inline std::vector<Canvas*> live_;
};

} // namespace norvash
