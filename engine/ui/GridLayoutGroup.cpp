/*
 * Arranges the children of a layout group in equal cells, working one axis at a time.
 * CalculateGroupInput reports the size the grid asks for, and SetLayout then applies the size it
 * was given. The horizontal SetLayout must run first: it settles the cell size that Cell()
 * returns, which the vertical calculation and the placing of children both use.
 */
#include "engine/ui/GridLayoutGroup.h"

#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace norvash {

namespace {

// Rounds up, so 7 children in rows of 3 need 3 rows.
int CeilDiv(int a, int b)
{
    return b <= 0 ? 0 : (a + b - 1) / b;
}

} // namespace

int GridLayoutGroup::ColumnsFor(float width) const
{
    int n = static_cast<int>(ChildCount());
    int count = std::max(1, constraintCount);
    switch (constraint) {
    case Constraint::FixedColumnCount:
        return count;
    case Constraint::FixedRowCount:
        return std::max(1, CeilDiv(n, count));
    case Constraint::Flexible:
        break;
    }
    float step = Cell().x + spacing.x;
    // Cells without a positive step would break the division below, so all children go in one row.
    if (step <= 0)
        return std::max(1, n);
    // The last column has no gap after it, hence the extra spacing: width 320, cells 100 and
    // spacing 10 give 330 / 110 = 3 columns. The small addend keeps rounding error from losing a
    // column that fits exactly.
    return std::max(1, static_cast<int>(std::floor((width - padding.Horizontal() + spacing.x + 0.001f) / step)));
}

void GridLayoutGroup::CalculateGroupInput(Axis axis)
{
    int n = static_cast<int>(ChildCount());
    int count = std::max(1, constraintCount);
    if (axis == Axis::Horizontal) {
        int minColumns = 1, preferredColumns = 1;
        if (constraint == Constraint::FixedColumnCount) {
            minColumns = preferredColumns = count;
        } else if (constraint == Constraint::FixedRowCount) {
            minColumns = preferredColumns = CeilDiv(n, count);
        } else {
            // Prefers a roughly square grid: 10 children ask for 4 columns.
            preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
        }
        auto width = [&](int columns) {
            return padding.Horizontal() + cellSize.x * columns + spacing.x * std::max(0, columns - 1);
        };
        SetTotals(axis, width(minColumns), width(std::max(minColumns, preferredColumns)), 0);
        return;
    }
    int rows;
    if (constraint == Constraint::FixedColumnCount)
        rows = CeilDiv(n, count);
    else if (constraint == Constraint::FixedRowCount)
        rows = count;
    else
        rows = CeilDiv(n, ColumnsFor(HasObject() && Object().HasRect() ? Object().GetRect().computed.width : 0));
    float height = padding.Vertical() + Cell().y * rows + spacing.y * std::max(0, rows - 1);
    SetTotals(axis, height, height, 0);
}

void GridLayoutGroup::SetLayout(Axis axis, const RectF& own, const RectF&)
{
    if (axis == Axis::Horizontal) {
        // Decided anew in each horizontal pass, so turning the option off brings cellSize back.
        fitted_ = fitCellsToWidth && constraint == Constraint::FixedColumnCount;
        if (fitted_) {
            int columns = std::max(1, constraintCount);
            float width = (own.width - padding.Horizontal() - spacing.x * static_cast<float>(columns - 1)) / columns;
            width = std::max(0.0f, width);
            // A cellSize of 50 by 25 fitted to width 100 becomes 50 tall.
            fittedCell_ = { width, cellSize.x > 0 ? width * cellSize.y / cellSize.x : cellSize.y };
        }
        // Sizes first; positions once the height is known, in the vertical pass.
        for (size_t i = 0; i < ChildCount(); ++i) {
            Rect& r = ChildRect(i);
            r.anchorMin = r.anchorMax = { 0, 1 };
            r.sizeDelta = Cell();
        }
        return;
    }
    int n = static_cast<int>(ChildCount());
    if (n == 0)
        return;
    // No more columns than children, so that alignment uses the occupied width. The return above
    // keeps the clamp's upper bound at least 1.
    int columns = std::clamp(ColumnsFor(own.width), 1, n);
    int rows = CeilDiv(n, columns);
    Vec2 cell = Cell();
    Vec2 required { columns * cell.x + (columns - 1) * spacing.x, rows * cell.y + (rows - 1) * spacing.y };
    float startX = StartOffset(Axis::Horizontal, required.x, own.width);
    float startY = StartOffset(Axis::Vertical, required.y, own.height);
    for (int i = 0; i < n; ++i) {
        Rect& child = ChildRect(i);
        int column = i % columns;
        int row = i / columns;
        SetChildAlongAxis(child, Axis::Horizontal, startX + (cell.x + spacing.x) * column, cell.x);
        SetChildAlongAxis(child, Axis::Vertical, startY + (cell.y + spacing.y) * row, cell.y);
    }
}

} // namespace norvash
