#pragma once

#include "engine/core/RectF.h"
#include "engine/ui/LayoutHash.h"
#include "engine/ui/UiTypes.h"

namespace norvash {

class Component;

// The sizes an object asks of a layout along one axis, in canvas units. Flexible is a weight
// for sharing space that is left over once every child has its preferred size. A negative
// value means "not given" (a layout element that sets only some of them).
struct AxisSizes {
    float min = 0;
    float preferred = 0;
    float flexible = 0;
};

// A component that tells layout groups and fitters how big its object would like to be:
// texts, images, layout groups (from their children) and layout elements. Inputs are gathered
// bottom-up, children first, one axis at a time; the vertical one after the horizontal sizes
// have been set, since a wrapped text's height depends on its width.
class LayoutSource {
public:
    virtual ~LayoutSource() = default;
    virtual void CalculateLayoutInput(Axis) { }
    virtual AxisSizes LayoutSizes(Axis axis) const = 0;
    // Among the sources on one object that give a size, those of the highest priority decide.
    virtual int LayoutPriority() const { return 0; }
    // Adds everything the sizes depend on (text, font, sprite size, fields).
    virtual void HashLayoutInput(LayoutHash&) const = 0;
};

// One layout source of an object, with the component it is (for its enabled flag), as a
// layout pass lists them: a group reads its children's sizes through these, with no search of
// their components.
struct LayoutSourceRef {
    const Component* component = nullptr;
    const LayoutSource* source = nullptr;
};

// A component that sets rectangles during a layout pass: a fitter sets its own object's size,
// a layout group its children's placement. Passes run top-down, one axis at a time.
class LayoutController {
public:
    virtual ~LayoutController() = default;
    // Self controllers (fitters) run before the object's other controllers, so that a group
    // arranges its children inside the size the fitter gave it.
    virtual bool ControlsSelf() const { return false; }
    // own: the object's rectangle in canvas units as it stands; parent: its parent's.
    virtual void SetLayout(Axis axis, const RectF& own, const RectF& parent) = 0;
    // After a whole rebuild that reached this controller.
    virtual void OnLayoutComplete() { }
    // Adds the fields that decide what the controller does.
    virtual void HashLayoutInput(LayoutHash&) const { }
};

} // namespace norvash
