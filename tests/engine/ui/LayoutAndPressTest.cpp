/*
 * Checks how layout groups share out width, how a grid scales its cells, how text picks a font
 * size that fits, and how presses reach several handlers on one object. The layout tests build a
 * small tree, set the fields of its components, run a rebuild and only then read the rectangles; a
 * changed field shows in them after the next rebuild. Rectangles are in canvas units with y
 * growing upwards, so the first row of a grid has the largest y. The text sizing test needs no
 * rebuild, as it asks the text component directly.
 */
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiGeometry.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "tests/engine/ui/UiFixture.h"

namespace norvash {
namespace {

using test::UiFixture;

class LayoutAndPressTest : public UiFixture {
protected:
    // Sets only the widths, so it suits rows, where the three values decide how the horizontal
    // room is shared.
    SceneObject& Sized(SceneObject& parent, const std::string& name, float min, float preferred, float flexible)
    {
        SceneObject& c = parent.AddChild(name);
        auto& e = c.AddComponent<LayoutElement>();
        e.minWidth = min;
        e.preferredWidth = preferred;
        e.flexibleWidth = flexible;
        return c;
    }
    static RectF At(const SceneObject& o) { return UiGeometry::CanvasRectOf(o); }
};

TEST_F(LayoutAndPressTest, WithRoomToSpareChildrenGetTheirPreferredSize)
{
    SceneObject& row = Box(*root, "Row", { 0, 0, 300, 40 });
    auto& group = row.AddComponent<HorizontalLayoutGroup>();
    group.childForceExpandWidth = false;
    SceneObject& icon = Sized(row, "Icon", 0, 60, 0);
    // The preferred widths add up to 110 of the row's 300. Label alone has a flexible weight, so
    // it takes the remaining 190 on top of its 50, which makes 240.
    SceneObject& label = Sized(row, "Label", 0, 50, 1);
    LayoutRebuilder::ForceRebuild(row);
    EXPECT_FLOAT_EQ(At(icon).width, 60) << "preferred, not its minimum";
    EXPECT_FLOAT_EQ(At(label).width, 240) << "preferred and all the room left";

    // A picture behind the row keeps its own rectangle.
    SceneObject& behind = Box(row, "Behind", { 0, 0, 300, 40 });
    // Behind is a child of the row like the others. If it were not left out, the group would move
    // it and it could take a share of the width, which is why Label is measured again below.
    behind.AddComponent<LayoutElement>().ignoreLayout = true;
    LayoutRebuilder::ForceRebuild(row);
    EXPECT_EQ(At(behind), (RectF { 0, 0, 300, 40 }));
    EXPECT_FLOAT_EQ(At(label).width, 240);
}

TEST_F(LayoutAndPressTest, GridCellsCanShareTheWidth)
{
    SceneObject& grid = Box(*root, "Grid", { 0, 0, 320, 300 });
    auto& g = grid.AddComponent<GridLayoutGroup>();
    g.cellSize = { 100, 50 };
    g.spacing = { 10, 10 };
    g.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    g.constraintCount = 3;
    g.fitCellsToWidth = true;
    std::vector<SceneObject*> cells;
    for (int i = 0; i < 4; ++i)
        cells.push_back(&grid.AddChild("Cell" + std::to_string(i)));
    LayoutRebuilder::ForceRebuild(grid);
    // At width 320 three cells of 100 and two gaps of 10 fit exactly, so the cell size stays as
    // set. The fourth cell starts the second row: 300 - 50 - 10 - 50 = 190.
    EXPECT_EQ(At(*cells[0]), (RectF { 0, 250, 100, 50 }));
    EXPECT_EQ(At(*cells[3]), (RectF { 0, 190, 100, 50 }));
    grid.GetRect().sizeDelta.x = 620;
    LayoutRebuilder::ForceRebuild(grid);
    // The width left for cells is 620 - 2 * 10 = 600, so each is 200 wide, and the 100 by 50
    // proportions make it 100 high. The third cell starts at 2 * (200 + 10) = 420, and its bottom
    // is at 300 - 100 = 200.
    EXPECT_EQ(At(*cells[2]), (RectF { 420, 200, 200, 100 })) << "wider, and as tall as the proportions make it";
    EXPECT_FLOAT_EQ(LayoutRebuilder::SizesOf(grid, Axis::Vertical).preferred, 100 + 10 + 100);
}

TEST_F(LayoutAndPressTest, EveryHandlerOnThePressedObjectHearsThePress)
{
    // Two of these sit on the same object, so each carries its own name; the object's name could
    // not tell them apart in the log.
    struct Recorder : Component, PointerHandler {
        std::vector<std::string>* log = nullptr;
        std::string name;
        void OnPointerDown(const PointerEvent&) override { log->push_back(name + ".down"); }
        void OnPointerUp(const PointerEvent&) override { log->push_back(name + ".up"); }
        void OnPointerClick(const PointerEvent&) override { log->push_back(name + ".click"); }
    };
    std::vector<std::string> log;
    SceneObject& button = Box(*root, "Button", { 0, 0, 100, 50 });
    button.AddComponent<UIImage>();
    for (const char* name : { "node", "look" }) {
        auto& r = button.AddComponent<Recorder>();
        r.log = &log;
        r.name = name;
    }
    Click({ 20, 20 });
    // Each event reaches both handlers, in the order they were added, before the next event is
    // delivered.
    EXPECT_EQ(
        log, (std::vector<std::string> { "node.down", "look.down", "node.up", "look.up", "node.click", "look.click" }));
    EXPECT_FALSE(EventSystem::PointerHovers()) << "pressed and released where it went down: no mouse seen yet";
    Frame([&] { Pointer(InputEvent::Kind::PointerMove, { 30, 30 }); });
    EXPECT_TRUE(EventSystem::PointerHovers()) << "moved with nothing held";
}

TEST_F(LayoutAndPressTest, AShrinkingTextFitsItsRectangle)
{
    SceneObject& box = Box(*root, "Label", { 0, 0, 120, 60 });
    auto& text = box.AddComponent<UIText>();
    text.text = "A label that is far too long";
    text.fontSize = 30;
    text.wrap = false;
    RectF pixels { 0, 0, 120, 60 };
    EXPECT_FLOAT_EQ(text.FontSizeFor(pixels, 1), 30) << "only when asked to";
    text.shrinkToFit = true;
    text.minFontSize = 6;
    float size = text.FontSizeFor(pixels, 1);
    EXPECT_LT(size, 30);
    // The chosen size is measured again independently; the half unit above 120 leaves room for
    // rounding.
    EXPECT_LE(TextRasterizer::Current()->Measure({ text.text, text.font, size, 0, TextJustify::Left }).x, 120.5f);
    text.minFontSize = 20;
    EXPECT_FLOAT_EQ(text.FontSizeFor(pixels, 1), 20) << "never below the minimum";
    text.text = "OK";
    // The set font size is also the upper limit: a short text that fits at 30 is not enlarged to
    // fill the rectangle.
    EXPECT_FLOAT_EQ(text.FontSizeFor(pixels, 1), 30);

    // Wrapped, it shrinks rather than break a word across lines, though the broken word would
    // fit the height.
    text.wrap = true;
    text.text = "Leave";
    text.minFontSize = 6;
    // Tall enough for several lines at size 30, so the width of the single word is what forces the
    // smaller size.
    RectF narrow { 0, 0, 50, 200 };
    float wrapped = text.FontSizeFor(narrow, 1);
    EXPECT_LT(wrapped, 30);
    EXPECT_LE(TextRasterizer::Current()->Measure({ text.text, text.font, wrapped, 0, TextJustify::Left }).x, 50.5f);
}

// A column that keeps its children's heights holds a text that grows to its wrapped lines: the
// column's height takes the text's in the same rebuild, not a change later.
TEST_F(LayoutAndPressTest, OneRebuildSettlesAGrowingTextInAColumn)
{
    SceneObject& column = Box(*root, "Column", { 0, 0, 120, 0 });
    auto& group = column.AddComponent<VerticalLayoutGroup>();
    // The group places the text but leaves its height alone, so that height can only come from the
    // text's own fitter. The column starts at height 0 and must pick up the result within the same
    // pass.
    group.childControlHeight = false;
    column.AddComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    SceneObject& line = column.AddChild("Text");
    auto& text = line.AddComponent<UIText>();
    text.text = "Words enough to wrap over several lines";
    text.fontSize = 20;
    line.AddComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    canvas->RebuildLayout();
    float height = At(line).height;
    EXPECT_GT(height, 40) << "wrapped";
    EXPECT_FLOAT_EQ(At(column).height, height);
    // With y growing upwards, equal y means equal bottom edges. A text placed by its old height
    // and grown afterwards would not end at the column's bottom.
    EXPECT_FLOAT_EQ(At(line).y, At(column).y) << "placed by its grown height";
}

} // namespace
} // namespace norvash
