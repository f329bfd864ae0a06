#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/LayoutSource.h"

namespace norvash {

// Overrides the layout sizes of its object: each value that is 0 or more replaces what the
// object's texts, images and groups ask for; a negative one leaves it to them. With
// ignoreLayout, the layout group of the parent leaves the object out and it keeps its own
// rectangle (a picture stretched behind a laid-out panel).
class LayoutElement : public Component, public LayoutSource {
public:
    float minWidth = -1;
    float minHeight = -1;
    float preferredWidth = -1;
    float preferredHeight = -1;
    float flexibleWidth = -1;
    float flexibleHeight = -1;
    int priority = 1;
    bool ignoreLayout = false;

    AxisSizes LayoutSizes(Axis axis) const override
    {
        return axis == Axis::Horizontal ? AxisSizes { minWidth, preferredWidth, flexibleWidth }
                                        : AxisSizes { minHeight, preferredHeight, flexibleHeight };
    }
    int LayoutPriority() const override { return priority; }
    void HashLayoutInput(LayoutHash& hash) const override
    {
        for (float v : { minWidth, minHeight, preferredWidth, preferredHeight, flexibleWidth, flexibleHeight })
            hash.Add(v);
        hash.Add(priority);
        hash.Add(ignoreLayout);
    }
};

} // namespace norvash
