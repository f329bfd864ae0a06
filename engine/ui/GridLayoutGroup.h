#pragma once

#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiTypes.h"

#include <array>
#include <string_view>
#include <utility>

namespace norvash {

// Children in cells of one size, filled row by row from the upper left. The number of columns
// follows from the rectangle's width unless a constraint fixes the columns or the rows.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vec2 cellSize { 100, 100 };
    Vec2 spacing;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void CalculateLayoutInput(Axis axis) override;
    void SetLayout(Axis axis, const RectF& own, const RectF& parent) override;

protected:
    void HashGroupFields(LayoutHash& hash) const override
    {
        hash.Add(cellSize);
        hash.Add(spacing);
        hash.Add(static_cast<int>(constraint));
        hash.Add(constraintCount);
    }

private:
    int ColumnsFor(float width) const;
};

template <> struct EnumNames<GridLayoutGroup::Constraint> {
    static constexpr std::array values { std::pair {
                                             std::string_view("Flexible"), GridLayoutGroup::Constraint::Flexible },
        std::pair { std::string_view("FixedColumnCount"), GridLayoutGroup::Constraint::FixedColumnCount },
        std::pair { std::string_view("FixedRowCount"), GridLayoutGroup::Constraint::FixedRowCount } };
};

} // namespace norvash
