/*
 * Checks how UI rects are computed from anchors, and how layout groups, size fitters and text
 * measurement turn a tree of scene objects into positions and sizes. The layout tests build a
 * small tree under the fixture's root, set component fields, call LayoutRebuilder::ForceRebuild
 * and then read the rects back. Expected rects have their origin at the lower left with y pointing
 * up, so a child stacked lower has a smaller y. Two tests compare a tree changed after its first
 * layout with one worked out afresh, because both text measurements and the tree listing are kept
 * between rebuilds. The last test reads layout components from a JSON template instead.
 */
#include "engine/scene/TemplateReader.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiGeometry.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "tests/engine/ui/UiFixture.h"

#include <functional>
#include <vector>

namespace norvash {
namespace {

using test::UiFixture;

// One row of the table below: a rect, and where it must land inside the shared parent. The name is
// printed when the row fails.
struct RectCase {
    const char* name;
    Rect rect;
    RectF expected;
};

TEST(RectMath, ComputeFromAnchorsPivotAndOffsets)
{
    // The parent starts at (10, 20) rather than at the origin, so a result that forgets to add the
    // parent's position fails.
    const RectF parent { 10, 20, 200, 100 };
    // Each rect lists anchorMin, anchorMax, pivot, position and sizeDelta. The size is the
    // anchored span plus sizeDelta, and the pivot sits at the anchor point plus the position. For
    // "point corner, pivot corner" the anchor is the parent's top left (10, 120), the offset moves
    // the pivot to (15, 115), and a pivot at the rect's own top puts its lower edge at 115 - 20 =
    // 95. For "stretched with margins" the width is 200 - 20 = 180, centred on x = 110, so it
    // starts at 20.
    const RectCase cases[] = {
        { "point centre", { { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0, 0 }, { 40, 20 }, {} },
            { 90, 60, 40, 20 } },
        { "point corner, pivot corner", { { 0, 1 }, { 0, 1 }, { 0, 1 }, { 5, -5 }, { 40, 20 }, {} },
            { 15, 95, 40, 20 } },
        { "pivot top right", { { 1, 1 }, { 1, 1 }, { 1, 1 }, { 0, 0 }, { 40, 20 }, {} }, { 170, 100, 40, 20 } },
        { "stretched with margins", { { 0, 0 }, { 1, 1 }, { 0.5f, 0.5f }, { 0, 0 }, { -20, -10 }, {} },
            { 20, 25, 180, 90 } },
        { "stretched width only", { { 0, 0.5f }, { 1, 0.5f }, { 0.5f, 0 }, { 0, 10 }, { 0, 30 }, {} },
            { 10, 80, 200, 30 } },
        { "offset stretched", { { 0, 0 }, { 1, 1 }, { 0, 0 }, { 7, 3 }, { 0, 0 }, {} }, { 17, 23, 200, 100 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rect.Compute(parent), c.expected) << c.name;
}

TEST_F(UiFixture, RectsReadInCanvasUnitsAndPixels)
{
    // The scale factor is set before SetScreenSize here and again below, so each canvas rect read
    // afterwards belongs to the new factor.
    canvas->scaleFactor = 2;
    canvas->SetScreenSize(kScreen);
    SceneObject& panel = Box(*root, "Panel", { 10, 10, 50, 40 });
    SceneObject& inner = panel.AddChild("Inner");
    Rect& r = inner.GetRect();
    // Anchors at opposite corners make the size relative to the panel: 50 - 10 by 40 - 10 gives 40
    // x 30. That leaves a margin of 5 on each side, so the rect starts at 10 + 5 = 15.
    r.anchorMin = { 0, 0 };
    r.anchorMax = { 1, 1 };
    r.sizeDelta = { -10, -10 };
    EXPECT_EQ(canvas->CanvasRect(), (RectF { 0, 0, 200, 150 }));
    EXPECT_EQ(UiGeometry::CanvasRectOf(inner), (RectF { 15, 15, 40, 30 }));
    // Pixels are canvas units times the scale factor: (15, 15, 40, 30) becomes (30, 30, 80, 60) at
    // factor 2.
    EXPECT_EQ(UiGeometry::PixelRectOf(inner), (RectF { 30, 30, 80, 60 }));
    // A scale factor that is not above 0 counts as 1, for pixels as for canvas units.
    canvas->scaleFactor = 0;
    canvas->SetScreenSize(kScreen);
    EXPECT_EQ(canvas->CanvasRect(), (RectF { 0, 0, 400, 300 }));
    EXPECT_EQ(UiGeometry::PixelRectOf(inner), (RectF { 15, 15, 40, 30 }));
}

class LayoutTest : public UiFixture {
protected:
    // Adds a child whose minimum and preferred sizes are both the given size, so a group has no
    // range to shrink it in unless a test lowers the minimum. The size also goes into the rect,
    // which is what counts on an axis the group does not control. The default flexible value of -1
    // gives the child no share of surplus room.
    SceneObject& Child(SceneObject& parent, const std::string& name, Vec2 size, float flexible = -1)
    {
        SceneObject& c = parent.AddChild(name);
        c.GetRect().sizeDelta = size;
        auto& e = c.AddComponent<LayoutElement>();
        e.minWidth = e.preferredWidth = size.x;
        e.minHeight = e.preferredHeight = size.y;
        e.flexibleWidth = e.flexibleHeight = flexible;
        return c;
    }
    // Gives the rect in canvas units, not relative to the parent. It shows a group's work only
    // after a rebuild.
    static RectF At(const SceneObject& o) { return UiGeometry::CanvasRectOf(o); }
};

TEST_F(LayoutTest, VerticalGroupStacksWithPaddingSpacingAndAlignment)
{
    SceneObject& column = Box(*root, "Column", { 0, 0, 200, 300 });
    auto& group = column.AddComponent<VerticalLayoutGroup>();
    // The third number is the top padding: the first child's upper edge is at 300 - 20 = 280.
    group.padding = { 10, 10, 20, 0 };
    group.spacing = 5;
    group.childForceExpandWidth = group.childForceExpandHeight = false;
    // With width control off, the children keep the 100 and 60 of their own rects, which leaves
    // the alignment something to centre.
    group.childControlWidth = false;
    group.childAlignment = TextAnchor::UpperCenter;
    SceneObject& a = Child(column, "A", { 100, 30 });
    SceneObject& b = Child(column, "B", { 60, 50 });
    LayoutRebuilder::ForceRebuild(column);
    // The padding leaves 180 units of width from x = 10, so A starts at 10 + (180 - 100) / 2 = 50
    // and B at 10 + (180 - 60) / 2 = 70. A's lower edge is at 280 - 30 = 250, and B's at 250 - 5 -
    // 50 = 195.
    EXPECT_EQ(At(a), (RectF { 50, 250, 100, 30 }));
    EXPECT_EQ(At(b), (RectF { 70, 195, 60, 50 }));
    EXPECT_EQ(LayoutRebuilder::SizesOf(column, Axis::Vertical).preferred, 20 + 30 + 5 + 50);
}

TEST_F(LayoutTest, HorizontalGroupSharesSurplusByFlexibleWeight)
{
    SceneObject& row = Box(*root, "Row", { 0, 0, 300, 40 });
    auto& group = row.AddComponent<HorizontalLayoutGroup>();
    // Forced expansion would hand surplus width to Fixed as well; with it off, only the flexible
    // weights decide.
    group.childForceExpandWidth = false;
    SceneObject& fixed = Child(row, "Fixed", { 100, 20 });
    SceneObject& one = Child(row, "One", { 0, 20 }, 1);
    SceneObject& two = Child(row, "Two", { 0, 20 }, 3);
    LayoutRebuilder::ForceRebuild(row);
    EXPECT_EQ(At(fixed), (RectF { 0, 0, 100, 40 })); // Height forced to the row's.
    // The surplus is 300 - 100 = 200, split 1 to 3 into 50 and 150. Both children prefer a width
    // of 0, so their share is their whole width.
    EXPECT_EQ(At(one), (RectF { 100, 0, 50, 40 }));
    EXPECT_EQ(At(two), (RectF { 150, 0, 150, 40 }));

    // Less room than preferred: children shrink towards their minimum.
    row.GetRect().sizeDelta.x = 50;
    // Child made the minimum equal to the preferred 100, which would hold the width there. With a
    // minimum of 0, the row's 50 units lie halfway between minimum and preferred, and the child
    // gets 50.
    fixed.GetComponent<LayoutElement>()->minWidth = 0;
    LayoutRebuilder::ForceRebuild(row);
    EXPECT_FLOAT_EQ(At(fixed).width, 50);
}

TEST_F(LayoutTest, GridFillsRowsFromTheUpperLeft)
{
    SceneObject& grid = Box(*root, "Grid", { 0, 0, 230, 200 });
    auto& g = grid.AddComponent<GridLayoutGroup>();
    // Inside the padding 220 units of width remain. Two columns take 100 + 10 + 100 = 210 and a
    // third would need 320, so five cells make rows of two, two and one.
    g.cellSize = { 100, 50 };
    g.spacing = { 10, 5 };
    g.padding = { 5, 5, 5, 5 };
    std::vector<SceneObject*> cells;
    for (int i = 0; i < 5; ++i)
        cells.push_back(&grid.AddChild("Cell" + std::to_string(i)));
    LayoutRebuilder::ForceRebuild(grid);
    // The top row's lower edge is at 200 - 5 - 50 = 145, and each further row is 50 + 5 lower: 90,
    // then 35.
    EXPECT_EQ(At(*cells[0]), (RectF { 5, 145, 100, 50 }));
    EXPECT_EQ(At(*cells[1]), (RectF { 115, 145, 100, 50 }));
    EXPECT_EQ(At(*cells[2]), (RectF { 5, 90, 100, 50 }));
    EXPECT_EQ(At(*cells[4]), (RectF { 5, 35, 100, 50 }));

    g.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    g.constraintCount = 3;
    LayoutRebuilder::ForceRebuild(grid);
    // A fixed column count wins over the grid's width: the third cell starts at 5 + 2 * 110 = 225
    // and runs past the right edge at 230.
    EXPECT_EQ(At(*cells[2]), (RectF { 225, 145, 100, 50 }));
    // Five cells in three columns make two rows, so the preferred height is 115: padding above and
    // below, two cells and one gap.
    EXPECT_EQ(LayoutRebuilder::SizesOf(grid, Axis::Vertical).preferred, 5 + 5 + 50 * 2 + 5);
}

TEST_F(LayoutTest, FitterSizesToTextAndWrappedTextGrowsDown)
{
    SceneObject& label = Box(*root, "Label", { 0, 0, 10, 10 });
    auto& text = label.AddComponent<UIText>();
    text.text = "Hello world";
    text.fontSize = 20;
    auto& fitter = label.AddComponent<ContentSizeFitter>();
    fitter.horizontalFit = fitter.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    LayoutRebuilder::ForceRebuild(label);
    Vec2 one = label.GetRect().sizeDelta;
    // Glyph sizes depend on the font in use, so the bounds are loose. They only need to show one
    // line of text that has outgrown the 10 x 10 box.
    EXPECT_GT(one.x, 60);
    EXPECT_GT(one.y, 15);
    EXPECT_LT(one.y, 40);

    // A fixed width: the text wraps onto two lines and the height follows.
    fitter.horizontalFit = ContentSizeFitter::FitMode::Unconstrained;
    // With the horizontal fit off, the rebuild leaves this width alone. At 0.7 of the one-line
    // width the two words no longer fit side by side.
    label.GetRect().sizeDelta.x = one.x * 0.7f;
    LayoutRebuilder::ForceRebuild(label);
    EXPECT_NEAR(label.GetRect().sizeDelta.y, 2 * one.y, 1);

    // A column of fitted texts inside a fitted vertical group.
    SceneObject& column = Box(*root, "Column", { 0, 0, 300, 10 });
    auto& group = column.AddComponent<VerticalLayoutGroup>();
    // Otherwise the group could stretch the lines to fill its own height, and the sum checked
    // below would no longer be that of the texts.
    group.childForceExpandHeight = false;
    column.AddComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 0; i < 3; ++i)
        column.AddChild("T" + std::to_string(i)).AddComponent<UIText>().text = "Line";
    LayoutRebuilder::ForceRebuild(column);
    float line = column.Child(0)->GetRect().sizeDelta.y;
    EXPECT_GT(line, 0);
    EXPECT_FLOAT_EQ(column.GetRect().sizeDelta.y, 3 * line);
}

// A text measured once is not measured again while nothing changed; any change of its text or
// font must still be measured, for its width as for its wrapped height.
TEST_F(LayoutTest, AChangedTextMeasuresLikeAFreshOne)
{
    // The change is a plain function pointer, so its lambdas capture nothing and act only on the
    // text they are given. When grows is false, the case claims only equality with the fresh twin,
    // not that the size stays the same.
    struct Case {
        const char* name;
        void (*change)(UIText&);
        bool grows;
    };
    const Case cases[] = {
        { "text assigned", [](UIText& t) { t.text = "Hello wide world of many words"; }, true },
        { "text appended", [](UIText& t) { t.text += " and more words"; }, true },
        { "text cleared", [](UIText& t) { t.text.clear(); }, false },
        { "font assigned", [](UIText& t) { t.font = "monospace"; }, false },
        { "text changed and changed back",
            [](UIText& t) {
                t.text = "Something else";
                t.text = "Hello world";
            },
            false },
    };
    // In an area of its own: a fitted unwrapped text, which takes its width, and a column of
    // fixed width whose wrapped text gives the column its height.
    auto build = [&](const std::string& name) {
        // The label must be added before the column, since sizes reads them as Child(0) and
        // Child(1).
        SceneObject& area = Box(*root, name, { 0, 0, 400, 300 });
        SceneObject& label = Box(area, "Label", { 0, 0, 10, 10 });
        auto& fitter = label.AddComponent<ContentSizeFitter>();
        fitter.horizontalFit = fitter.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
        auto& wide = label.AddComponent<UIText>();
        SceneObject& column = Box(area, "Column", { 0, 0, 60, 10 });
        column.AddComponent<VerticalLayoutGroup>().childForceExpandHeight = false;
        column.AddComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter::FitMode::PreferredSize;
        auto& wrapped = column.AddChild("Line").AddComponent<UIText>();
        for (UIText* t : { &wide, &wrapped }) {
            t->text = "Hello world";
            t->fontSize = 20;
        }
        return std::tuple { &area, &wide, &wrapped };
    };
    // Rebuilds first, then returns the label's size and the column's size. The column's width
    // stays at 60, so a longer text shows in its height.
    auto sizes = [](SceneObject& area) {
        LayoutRebuilder::ForceRebuild(area);
        return std::pair { area.Child(0)->GetRect().sizeDelta, area.Child(1)->GetRect().sizeDelta };
    };
    for (const auto& c : cases) {
        auto [area, wide, wrapped] = build(c.name);
        auto before = sizes(*area);
        c.change(*wide);
        c.change(*wrapped);
        auto after = sizes(*area);
        auto [freshArea, freshWide, freshWrapped] = build(std::string(c.name) + " fresh");
        // The twin takes the final text and font before its first rebuild, so its own components
        // never held the old values. A stale measurement in the changed area then shows up as a
        // difference.
        freshWide->text = wide->text.Get();
        freshWide->font = wide->font.Get();
        freshWrapped->text = wrapped->text.Get();
        freshWrapped->font = wrapped->font.Get();
        auto fresh = sizes(*freshArea);
        EXPECT_EQ(after.first, fresh.first) << c.name;
        EXPECT_EQ(after.second, fresh.second) << c.name;
        if (c.grows) {
            EXPECT_GT(after.first.x, before.first.x) << c.name;
            EXPECT_GT(after.second.y, before.second.y) << c.name;
        }
        area->SetActive(false);
        freshArea->SetActive(false);
    }
}

// A rebuild keeps its listing of the tree and lists nothing while nothing listed has changed;
// after each change below, the next rebuild must lay out as a fresh listing does.
TEST_F(LayoutTest, ARebuildSeesEveryChangeToWhatItListed)
{
    using Change = std::function<void(SceneObject& column, SceneObject& away)>;
    // An empty first means that no preparation is needed. Otherwise it runs before the rebuild
    // whose listing is kept, so that change acts on a tree already listed in that state.
    struct Case {
        const char* name;
        Change change;
        // Made and laid out before the tree's listing is kept.
        Change first = {};
    };
    // Returns a pointer that the cases dereference unchecked, so the child must still have its
    // element.
    auto element = [](SceneObject& o) { return o.GetComponent<LayoutElement>(); };
    // Serves both as a change of its own and as the preparation for cases that then disable or
    // destroy the element holding the ignoreLayout flag.
    auto leaveOut = [&](SceneObject& column, SceneObject&) { element(*column.Child(1))->ignoreLayout = true; };
    const Case cases[] = {
        { "a child added", [&](SceneObject& column, SceneObject&) { Child(column, "D", { 50, 15 }); } },
        { "a child deactivated", [](SceneObject& column, SceneObject&) { column.Child(1)->SetActive(false); } },
        { "a child moved first", [](SceneObject& column, SceneObject&) { column.Child(2)->SetSiblingIndex(0); } },
        { "a child moved away",
            [](SceneObject& column, SceneObject& away) { column.Child(0)->SetParent(&away, Keep::LocalPlacement); } },
        { "a child's element left out", leaveOut },
        { "a left-out child's element disabled",
            [&](SceneObject& column, SceneObject&) { element(*column.Child(1))->enabled = false; }, leaveOut },
        { "a left-out child's element destroyed",
            [&](SceneObject& column, SceneObject&) { element(*column.Child(1))->Destroy(); }, leaveOut },
        // Listed while being destroyed (it still gives its sizes), then freed.
        { "an element freed", [&](SceneObject&, SceneObject&) { Frame(); },
            [&](SceneObject& column, SceneObject&) { element(*column.Child(1))->Destroy(); } },
        { "a child destroyed",
            [&](SceneObject& column, SceneObject&) {
                column.Child(0)->Destroy();
                // Destroy only marks the object; the frame that follows frees it. The cases differ
                // in whether that frame runs before or after the tree is listed.
                Frame();
            } },
        { "an element freed and another added",
            [&](SceneObject& column, SceneObject&) {
                auto& e = column.Child(1)->AddComponent<LayoutElement>();
                e.minHeight = e.preferredHeight = 45;
            },
            [&](SceneObject& column, SceneObject&) {
                element(*column.Child(1))->Destroy();
                Frame();
            } },
    };
    // Plays two parts: the new parent for the child that is moved away, and the other tree whose
    // rebuild makes the kept listing go.
    SceneObject& away = Scene::CreateObject("Away");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& column = Box(*root, c.name, { 0, 0, 200, 300 });
        auto& group = column.AddComponent<VerticalLayoutGroup>();
        group.childForceExpandHeight = false;
        // The heights 10, 20 and 30 differ on purpose. The rects are collected in sibling order,
        // so with equal heights moving a child first would give the same list and go unnoticed.
        for (int k = 0; k < 3; ++k)
            Child(column, "C" + std::to_string(k), { 50, 10.0f * (k + 1) });
        auto rects = [&] {
            std::vector<RectF> out;
            for (const auto& child : column.Children())
                out.push_back(At(*child));
            return out;
        };
        if (c.first)
            c.first(column, away);
        LayoutRebuilder::ForceRebuild(*root);
        // The first rebuild may list the tree; the second must not raise the count. That proves a
        // listing is really being kept when the change arrives.
        long listings = LayoutRebuilder::ListingCount();
        LayoutRebuilder::ForceRebuild(*root);
        EXPECT_EQ(LayoutRebuilder::ListingCount(), listings) << "an unchanged tree is listed again";
        std::vector<RectF> before = rects();

        c.change(column, away);
        LayoutRebuilder::ForceRebuild(*root);
        // These rects come from the rebuild straight after the change, the one that could still be
        // using an outdated listing. They must be taken before the rebuild of the other tree.
        std::vector<RectF> seen = rects();
        // Another tree's rebuild drops the kept listing: the next one of this tree lists afresh.
        LayoutRebuilder::ForceRebuild(away);
        LayoutRebuilder::ForceRebuild(*root);
        EXPECT_EQ(seen, rects());
        // Guards against a case that proves nothing: if the change moved nothing, an outdated
        // listing would pass too. An added or removed child already differs by the length of the
        // list.
        EXPECT_NE(seen, before) << "the change should move something";
        // The rebuilds start at the root, so a finished column would be listed with the next
        // case's; the frame makes sure it is gone.
        column.Destroy();
        Frame();
    }
}

TEST_F(LayoutTest, TemplatesNameEveryLayoutField)
{
    auto proto = TemplateReader::Read(R"({"name": "List", "rect": {"size": [200, 100]}, "components": [
        {"type": "VerticalLayoutGroup", "padding": [1, 2, 3, 4], "spacing": 6, "childAlignment": "LowerRight",
         "childControlWidth": false, "childControlHeight": true, "childForceExpandWidth": false,
         "childForceExpandHeight": false},
        {"type": "ContentSizeFitter", "horizontalFit": "MinSize", "verticalFit": "PreferredSize"},
        {"type": "GridLayoutGroup", "cellSize": [10, 20], "spacing": [1, 1], "constraint": "FixedRowCount",
         "constraintCount": 3}]})",
        "List.json");
    auto* group = proto->GetComponent<VerticalLayoutGroup>();
    // Stops the test here if the component was not made, since the next lines read through the
    // pointer.
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->padding, (Padding { 1, 2, 3, 4 }));
    EXPECT_EQ(group->childAlignment, TextAnchor::LowerRight);
    EXPECT_EQ(proto->GetComponent<ContentSizeFitter>()->verticalFit, ContentSizeFitter::FitMode::PreferredSize);
    EXPECT_EQ(proto->GetComponent<GridLayoutGroup>()->constraint, GridLayoutGroup::Constraint::FixedRowCount);
    // "Middle" names no alignment, and the reader must throw rather than fall back to a default.
    EXPECT_THROW(TemplateReader::Read(R"({"components": [{"type": "UIText", "alignment": "Middle"}]})", "Bad.json"),
        TemplateError);
}

} // namespace
} // namespace norvash
