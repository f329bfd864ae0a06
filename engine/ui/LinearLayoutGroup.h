#pragma once

#include "engine/ui/LayoutGroup.h"

namespace norvash {

// Children in a row (horizontal) or a column (vertical), spacing apart. Along an axis it
// controls, a child gets its preferred size, shrunk towards its minimum when room is short,
// and a share of the room left over by its flexible weight; forcing expansion gives every
// child a weight of at least 1. Along an axis it does not control, children keep their size and
// are only placed.
class LinearLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;

    void SetLayout(Axis axis, const RectF& own, const RectF& parent) override;

protected:
    void CalculateGroupInput(Axis axis) override;
    void HashGroupFields(LayoutHash& hash) const override
    {
        hash.Add(spacing);
        for (bool b : { childControlWidth, childControlHeight, childForceExpandWidth, childForceExpandHeight })
            hash.Add(b);
    }
    explicit LinearLayoutGroup(bool vertical)
        : vertical_(vertical)
    { }
    LinearLayoutGroup(const LinearLayoutGroup&) = default;

private:
    bool MainAxis(Axis axis) const { return (axis == Axis::Vertical) == vertical_; }
    AxisSizes ChildSizes(size_t i, Axis axis) const;
    // The sizes of child i as the last input pass along the axis found them.
    AxisSizes SizesAt(size_t i, Axis axis) const;
    bool vertical_;
    std::vector<AxisSizes> childSizes_[2];
};

} // namespace norvash
