#pragma once

#include "engine/core/Color.h"
#include "engine/core/RectF.h"
#include "engine/scene/Component.h"

#include <cstdint>

namespace norvash {

class UiPainter;

// Something a canvas draws inside its object's rectangle: images and texts. Graphics are drawn
// in hierarchy order (an object's graphics, then its children), so later siblings lie on top.
// A graphic whose raycastTarget is set catches the pointer for the event system; a disabled
// one is neither drawn nor hit.
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    // pixels: the object's rectangle in screen pixels, y growing upward.
    virtual void DrawGraphic(UiPainter& painter, const RectF& pixels, float scaleFactor) = 0;
    // Called once when a graphic drawn in an earlier frame is no longer drawn: its canvas found
    // what holds it wholly outside the screen or the clip and did not visit it, or it went
    // inactive or disabled. A graphic that keeps pixels for drawing may give them back.
    virtual void OnOutOfSight() { }

private:
    friend class Canvas;
    // The canvas draw in which it was last drawn.
    uint64_t drawnIn_ = 0;
};

} // namespace norvash
