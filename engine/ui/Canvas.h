#pragma once

#include "engine/core/RectF.h"
#include "engine/core/Vec2.h"
#include "engine/render/RenderDevice.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <vector>

namespace norvash {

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
    // layout passes until one changes nothing, at most kMaxLayoutPasses.
    void RebuildLayout();
    static constexpr int kMaxLayoutPasses = 4;
    // A digest of everything the layout reads: rectangles, active flags, children, enabled
    // flags and the inputs of layout sources and controllers. Drawing skips the layout pass
    // while it stays what the last pass left.
    uint64_t LayoutSignature() const;

    // Live canvases, lowest sortOrder first (then the order they woke in).
    static const std::vector<Canvas*>& Sorted();
    // The canvas that holds object (the nearest one up the hierarchy), or null.
    static Canvas* Of(const SceneObject& object);

private:
    void ApplyRootRect();
    Vec2 screenSize_ { 1080, 1920 };
    uint64_t laidOutSignature_ = 0;
    bool laidOut_ = false;
    static inline std::vector<Canvas*> live_;
};

} // namespace norvash
