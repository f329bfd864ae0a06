#pragma once

#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiTypes.h"

#include <array>
#include <string_view>
#include <utility>

namespace norvash {

// Children in cells of one size, filled row by row from the upper left. The number of columns
// follows from the rectangle's width unless a constraint fixes the columns or the rows. With a
// fixed column count and fitCellsToWidth, the cells share the rectangle's width instead of
// keeping cellSize: as wide as the columns fit, as tall as cellSize's proportions make them.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vec2 cellSize { 100, 100 };
    Vec2 spacing;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;
    bool fitCellsToWidth = false;

    void SetLayout(Axis axis, const RectF& own, const RectF& parent) override;

protected:
    void CalculateGroupInput(Axis axis) override;
    void HashGroupFields(LayoutHash& hash) const override
    {
        hash.Add(cellSize);
        hash.Add(spacing);
        hash.Add(static_cast<int>(constraint));
        hash.Add(constraintCount);
        hash.Add(fitCellsToWidth);
    }

private:
    int ColumnsFor(float width) const;
    // The size of every cell: cellSize, or what the last horizontal pass fitted to the width.
    Vec2 Cell() const { return fitted_ ? fittedCell_ : cellSize; }

    bool fitted_ = false;
    Vec2 fittedCell_;
};

template <> struct EnumNames<GridLayoutGroup::Constraint> {
    static constexpr std::array values { std::pair {
                                             std::string_view("Flexible"), GridLayoutGroup::Constraint::Flexible },
        std::pair { std::string_view("FixedColumnCount"), GridLayoutGroup::Constraint::FixedColumnCount },
        std::pair { std::string_view("FixedRowCount"), GridLayoutGroup::Constraint::FixedRowCount } };
};

} // namespace norvash
