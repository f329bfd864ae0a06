#pragma once

#include "engine/core/RectF.h"
#include "engine/scene/Action.h"
#include "engine/scene/Handle.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/DragHandler.h"
#include "engine/ui/LayoutSource.h"
#include "engine/ui/ScrollHandler.h"

#include <optional>

namespace norvash {

// A content rectangle seen through a viewport (give the viewport a RectMask to clip it),
// moved by dragging and by the mouse wheel, along the axes that are enabled. The content never
// leaves a gap in the viewport: content smaller than the viewport stays at its top left. The
// normalized position runs from (0, 0), the bottom-left end of the content, to (1, 1), its
// top-right end; setting it also holds after the next layout pass, so "scroll to the end"
// works while the content is still growing in the same frame.
class ScrollView : public Component, public DragHandler, public ScrollHandler, public LayoutController {
public:
    Handle<SceneObject> content;
    // Null: the scroll view's own object.
    Handle<SceneObject> viewport;
    bool horizontal = true;
    bool vertical = true;
    // Canvas units per wheel step.
    float scrollSensitivity = 40;
    Action onValueChanged;

    Vec2 NormalizedPosition() const;
    void SetNormalizedPosition(Vec2 position);

    void OnBeginDrag(const PointerEvent& event) override;
    void OnDrag(const PointerEvent& event) override;
    void OnScroll(const PointerEvent& event) override;
    void SetLayout(Axis, const RectF&, const RectF&) override { }
    void OnLayoutComplete() override;

private:
    bool Bounds(RectF& view, RectF& contentRect) const;
    void MoveContent(Vec2 offset);
    void ApplyNormalized(Vec2 position);
    void Clamp();

    Vec2 dragStartContent_;
    Vec2 dragStartPointer_;
    std::optional<Vec2> pending_;
};

} // namespace norvash
