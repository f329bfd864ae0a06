/*
 * Checks what nodes have in common: position, size and alignment, creation, replacement and
 * destruction by path, sibling order, ids, templates and pictures. Messages go through the
 * client's normal handling, and the tests read the resulting rects and child names from the scene.
 * Several tests queue messages into one frame, since the order within a frame decides which node a
 * message reaches. The table at the end lists messages that must end the link, each after a setup
 * that must not.
 */
#include "assets/Loader.h"
#include "assets/SpriteData.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Routine.h"
#include "engine/render/Texture.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UIImage.h"
#include "gui/GuiError.h"
#include "settings/Props.h"
#include "tests/gui/GuiFixture.h"

#include <gtest/gtest.h>

namespace norvash {
namespace {

class GuiTreeTest : public test::GuiFixture {
protected:
    // A 600 x 400 panel "p" at the centre of the canvas.
    void MakePanel(const std::string& path = "p") { Send(path, Map({ { "type", "Panel" } })); }
    Rect& RectOf(const std::string& path)
    {
        SceneObject* o = Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o->GetRect();
    }
    // Names in sibling order, read from the content object, where a node's children live.
    std::vector<std::string> ChildNames(const std::string& path)
    {
        std::vector<std::string> names;
        for (const auto& c : Find(path)->GetComponent<GUINode>()->contentNode->Children())
            names.push_back(c->Name());
        return names;
    }
};

TEST_F(GuiTreeTest, PositionAndSizeTakeFloatsAndMeasureNonPositiveSizesFromTheParent)
{
    MakePanel();
    MakePanel("p.c");
    // The field and the x flag together pick the one coordinate that a key should change. Sizes of
    // 0 or less are added to the room inside the parent, 440 x 300 here: width -20 gives 420 and
    // height -20 gives 280. A positive 20 is taken as it is.
    struct Case {
        const char* key;
        float value;
        Vec2 Rect::*field;
        bool x;
        float expected;
    } cases[] = {
        { "x", 5, &Rect::anchoredPosition, true, 5 },
        { "y", -7.5f, &Rect::anchoredPosition, false, -7.5f },
        { "width", 0, &Rect::sizeDelta, true, 440 },
        { "width", -20, &Rect::sizeDelta, true, 420 },
        { "width", 20, &Rect::sizeDelta, true, 20 },
        { "height", 0, &Rect::sizeDelta, false, 300 },
        { "height", -20, &Rect::sizeDelta, false, 280 },
        { "height", 20, &Rect::sizeDelta, false, 20 },
    };
    for (const Case& c : cases) {
        Send(std::string("p.c.") + c.key, Value(c.value));
        Vec2 v = RectOf("p.c").*c.field;
        EXPECT_FLOAT_EQ(c.x ? v.x : v.y, c.expected) << c.key << " " << c.value;
    }
    EXPECT_FALSE(LoggedPrefix("error: "));
}

TEST_F(GuiTreeTest, AlignPlacesThePivotAndAnchorsByItsLetters)
{
    // Letters count one by one, in either case. In "centre" the t sets y to 1 and the r sets x to
    // 1, giving (1, 1). In "lr" the l wins. Where no letter names an axis it stays at 0.5, and a
    // value that is not text gives the centre instead of an error.
    struct Case {
        Value code;
        Vec2 point;
    } cases[] = {
        { "LT", { 0, 1 } },
        { "", { 0.5f, 0.5f } },
        { "centre", { 1, 1 } },
        { "lr", { 0, 0.5f } },
        { "rb", { 1, 0 } },
        { "b", { 0.5f, 0 } },
        { int32_t { 7 }, { 0.5f, 0.5f } },
    };
    MakePanel();
    for (const Case& c : cases) {
        // Moves the panel away first, so the check below shows that align sets the position back
        // to zero.
        Send("p.x", Value(3.0f));
        Send("p.align", c.code);
        Rect& r = RectOf("p");
        EXPECT_EQ(r.pivot, c.point) << c.code.ToString();
        EXPECT_EQ(r.anchorMin, c.point);
        EXPECT_EQ(r.anchorMax, c.point);
        EXPECT_EQ(r.anchoredPosition, Vec2(0, 0));
    }
}

TEST_F(GuiTreeTest, CalignNamesOnlyTheListedLowerCaseCodes)
{
    Send("col", Map({ { "type", "Column" } }));
    auto* group = Find("col")->GetComponent<LayoutGroup>();
    ASSERT_NE(group, nullptr);
    // The code is matched as a whole, without regard to case: "LT" is known, but "tl" is not and
    // falls back to the centre. The align key, by contrast, reads letter by letter.
    std::pair<const char*, TextAnchor> cases[] = {
        { "LT", TextAnchor::UpperLeft },
        { "tl", TextAnchor::MiddleCenter },
        { "rb", TextAnchor::LowerRight },
        { "b", TextAnchor::LowerCenter },
        { "", TextAnchor::MiddleCenter },
    };
    for (auto [code, anchor] : cases) {
        Send("col.calign", Value(code));
        EXPECT_EQ(group->childAlignment, anchor) << code;
    }
}

TEST_F(GuiTreeTest, MapEntriesApplyInTheirReceivedOrder)
{
    // Align sets the position to zero, so an x that comes before it is lost, while in b the x
    // comes after and stays.
    Send("a", Map({ { "type", "Panel" }, { "x", 5.0f }, { "align", "lt" } }));
    Send("b", Map({ { "type", "Panel" }, { "align", "lt" }, { "x", 5.0f } }));
    EXPECT_EQ(RectOf("a").anchoredPosition, Vec2(0, 0));
    EXPECT_EQ(RectOf("b").anchoredPosition, Vec2(5, 0));
    EXPECT_EQ(RectOf("b").pivot, Vec2(0, 1));
}

TEST_F(GuiTreeTest, DestroyAndReplaceInOneFrameReachTheNewNode)
{
    MakePanel("a");
    Send("a.x", Value(9.0f));
    Queue("a", Value()); // destroys a
    Queue("a", Map({ { "type", "Panel" } })); // nothing of that name left: creates a anew
    Queue("a.y", Value(4.0f)); // reaches the new node
    Queue("a", Map({ { "type", "Panel" }, { "x", 1.0f } })); // replaces it again
    Queue("a.y", Value(2.0f));
    Flush();
    int named = 0;
    for (const auto& c : CanvasObject().GetComponent<GUINode>()->contentNode->Children())
        named += c->Name() == "a";
    // The final (1, 2) takes x from the last creation map and y from the last message. The earlier
    // 9 and 4 went to nodes that have since been destroyed or replaced.
    EXPECT_EQ(named, 1);
    EXPECT_EQ(RectOf("a").anchoredPosition, Vec2(1, 2));
    EXPECT_TRUE(Logged("Destroy GUINode a"));
}

TEST_F(GuiTreeTest, DestroyedChildIsRenamedAtOnceAndGoneAtTheEndOfTheFrame)
{
    MakePanel("a");
    SceneObject* a = Find("a");
    // The handle turns null once the object is gone, when the plain pointer may no longer be used.
    Handle<SceneObject> handle(a);
    // Calls the node directly instead of sending a message, because a message would run a whole
    // frame and the state before the frame's end could not be seen.
    Main::instance->canvas->Object().GetComponent<GUINode>()->Set({ "a" }, 0, -1, Value());
    EXPECT_EQ(a->Name(), "ToDestroy");
    EXPECT_EQ(Find("a"), nullptr);
    Main::instance->canvas->Object().GetComponent<GUINode>()->Set({ "ToDestroy", "x" }, 0, -1, Value(1.0f));
    EXPECT_EQ(a->GetRect().anchoredPosition, Vec2(0, 0)) << "a destroyed child is not found by its new name either";
    RunFrames(1);
    EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(GuiTreeTest, TwoKeyCreationMakesTheFirstKeyAndIgnoresTheRest)
{
    // Neither name exists yet. The map makes a Panel called a, and the rest of the path is dropped
    // without an error.
    Send("a.b", Map({ { "type", "Panel" } }));
    ASSERT_NE(Find("a"), nullptr);
    EXPECT_EQ(Find("a.b"), nullptr);
}

TEST_F(GuiTreeTest, APropertyKeyNeverAddressesAChild)
{
    MakePanel();
    // Only a template can hold such a child: the server's "width" always sets the width.
    SceneObject& child = Find("p")->AddChild("width");
    child.AddComponent<GUINode>();
    Send("p.width", Value(50.0f));
    EXPECT_FLOAT_EQ(RectOf("p").sizeDelta.x, 50);
    // Keys after a property are ignored too: this sets the panel's width to 70 and does not move
    // the child named "width".
    Send("p.width.x", Value(70.0f));
    EXPECT_FLOAT_EQ(RectOf("p").sizeDelta.x, 70);
    EXPECT_EQ(child.GetRect().anchoredPosition, Vec2(0, 0));
}

TEST_F(GuiTreeTest, IndexPlacesTheNewNodeAmongItsSiblings)
{
    MakePanel();
    Send("p.a", Map({ { "type", "Panel" } }));
    Send("p.b", Map({ { "type", "Panel" } }));
    // Index 0 puts c in front of a and b. Both -1, the default, and 99, which is past the end,
    // append.
    Send("p.c", Map({ { "type", "Panel" } }), 0);
    Send("p.d", Map({ { "type", "Panel" } }), -1);
    Send("p.e", Map({ { "type", "Panel" } }), 99);
    EXPECT_EQ(ChildNames("p"), (std::vector<std::string> { "c", "a", "b", "d", "e" }));
}

TEST_F(GuiTreeTest, IdsSkipContentObjectsBetweenNodes)
{
    // The parent of each nested node is a content object without a node of its own. An id must
    // leave these out, or the paths in reports would not match the server's.
    Send("list", Map({ { "type", "List" }, { "item", Map({ { "type", "Text" } }) } }));
    Send("menu",
        Map({ { "type", "Menu" }, { "row", Map({ { "type", "Row" }, { "go", Map({ { "type", "Button" } }) } }) } }));
    auto* item = FindNode<GUINode>("list.item");
    auto* go = FindNode<GUINode>("menu.row.go");
    ASSERT_TRUE(item && go);
    EXPECT_NE(Find("list.item")->Parent(), Find("list")) << "held in a content object";
    EXPECT_EQ(item->GetId(), "list.item");
    EXPECT_EQ(go->GetId(), "menu.row.go");
}

TEST_F(GuiTreeTest, TemplatesComeFromTheGuiSettingsFolderWithTheBareTypeAsFallback)
{
    Send("a", Map({ { "type", "Flat/Panel" } })); // "Flat/Flat/Panel" is missing: the bare type serves
    EXPECT_NE(Find("a"), nullptr);
    Send("b", Map({ { "type", "Nothing" } }));
    EXPECT_EQ(Find("b"), nullptr);
    // A type that climbs out of the template folder finds nothing and creates nothing.
    Send("c", Map({ { "type", "../../etc/passwd" } }));
    EXPECT_EQ(Find("c"), nullptr);
    // As long as LinkLost waits, so a client that was going to quit would have done so by now.
    RunSeconds(2.2);
    EXPECT_FALSE(FrameLoop::QuitRequested()) << "a missing template is no error";
}

TEST_F(GuiTreeTest, PicturesLoadIntoTheValueImage)
{
    Loader::cache["pic.png"] = Asset(Texture::FromPixels(64, 32, std::vector<uint8_t>(64 * 32 * 4, 255)));
    // A real sprite sheet from the resources. It needs more than three sprites because sprite 3 is
    // asked for below.
    auto sheetBytes = Resources::ReadBytes("Loading");
    ASSERT_TRUE(sheetBytes);
    auto sheet = std::make_shared<SpriteData>(*sheetBytes);
    ASSERT_GT(sheet->sprites.size(), 3u);
    Loader::cache["sheet.spr"] = Asset(sheet);

    MakePanel();
    auto* image = Find("p")->GetComponent<GUINode>()->valueNode->GetComponent<UIImage>();
    Send("p.image", Value("pic.png"));
    EXPECT_FALSE(image->sprite) << "the picture applies some frames later";
    RunSeconds(0.2);
    ASSERT_TRUE(image->sprite);
    EXPECT_EQ(image->sprite.rect, (RectF { 0, 0, 64, 32 }));
    EXPECT_EQ(image->sprite.pivot, Vec2(0.5f, 0.5f));

    // The number after the colon picks the sprite within the sheet.
    Send("p.image", Value("sheet.spr:3"));
    RunSeconds(0.2);
    EXPECT_EQ(image->sprite, sheet->GetSprite(3));
    // A sheet without an index, an index that is no number, one out of range, an unknown file type
    // and an empty name. Each is tried while sprite 3 is shown, so any change would be seen.
    for (const char* name : { "sheet.spr", "sheet.spr:x", "sheet.spr:99", "pic.jpg", "" }) {
        Send("p.image", Value(name));
        RunSeconds(0.2);
        EXPECT_EQ(image->sprite, sheet->GetSprite(3)) << "'" << name << "' leaves the picture as it was";
    }
    // A picture whose download fails (nothing listens at the asset address) clears the image.
    std::string savedBase = Loader::BaseUrl();
    Loader::SetBaseUrl("http://127.0.0.1:" + std::to_string(test::LoopbackServer::UnusedPort()) + "/");
    Send("p.image", Value("gone.png"));
    // The time a refused connection takes is not fixed, so this waits until the image clears, for
    // at most 300 frames.
    for (int i = 0; i < 300 && image->sprite; ++i)
        RunFrames(1);
    // Put back before the checks, since the address is shared with later tests.
    Loader::SetBaseUrl(savedBase);
    EXPECT_FALSE(image->sprite);
    EXPECT_FALSE(image->enabled);
}

TEST_F(GuiTreeTest, APictureThatArrivesAfterItsNodeIsGoneChangesNothing)
{
    Loader::cache["pic.png"] = Asset(Texture::FromPixels(4, 4, std::vector<uint8_t>(4 * 4 * 4, 255)));
    size_t before = Routines::Count();
    MakePanel("a");
    MakePanel("a.b");
    // The picture starts loading in the same frame in which its node is destroyed, so the load
    // finishes with nothing left to apply it to.
    Queue("a.b.image", Value("pic.png"));
    Queue("a", Value()); // the node, its picture and its parent go with it
    Flush();
    RunSeconds(0.3);
    EXPECT_EQ(Find("a"), nullptr);
    EXPECT_EQ(Routines::Count(), before) << "the picture's routine ran to its end on the controller";
    EXPECT_FALSE(LoggedPrefix("error: "));
}

// Each case: messages that set the scene up, then one that must end the link.
struct ErrorCase {
    // Also the name gtest shows for the case, so it must be unique and made only of letters,
    // digits and underscores.
    const char* name;
    std::vector<std::pair<std::string, Value>> setup;
    std::string path;
    Value value;
};

// Each case gets a fresh client, as the message under test ends the link.
class GuiErrorTest : public test::GuiFixture, public ::testing::WithParamInterface<ErrorCase> { };

TEST_P(GuiErrorTest, EndsTheLink)
{
    for (const auto& [path, value] : GetParam().setup)
        Send(path, value);
    // One of the panel's children carries no node.
    if (std::string(GetParam().name) == "PathIntoAPlainObject")
        Find("p")->GetComponent<GUINode>()->contentNode->AddChild("plain").GetRect();
    // LinkLost looks for any logged error, so one left by the setup would let the case pass for
    // the wrong reason.
    ASSERT_FALSE(LoggedPrefix("error: ")) << "the setup is sound";
    if (GetParam().value.IsNull())
        SendPath(GetParam().path);
    else
        Send(GetParam().path, GetParam().value);
    EXPECT_TRUE(LinkLost());
}

ValueMap Of(const char* type)
{
    return ValueMap { { "type", type } };
}

// The kind of number matters: x, y, width and spacing refuse the integer 5, though 5.0f is
// accepted where the node supports the key. Other rows send a sound value to a node that lacks the
// needed part, such as spacing on a Panel, which has no grid, or a child under a Text, which has
// no content object.
const ErrorCase kErrors[] = {
    { "IntegerX", { { "p", Of("Panel") } }, "p.x", Value(int32_t { 5 }) },
    { "IntegerY", { { "p", Of("Panel") } }, "p.y", Value(int32_t { 5 }) },
    { "IntegerWidth", { { "p", Of("Panel") } }, "p.width", Value(int32_t { 5 }) },
    { "StringHeight", { { "p", Of("Panel") } }, "p.height", Value("5") },
    { "IntegerSpacing", { { "g", Of("Grid") } }, "g.spacing", Value(int32_t { 5 }) },
    { "SpacingWithoutGrid", { { "p", Of("Panel") } }, "p.spacing", Value(5.0f) },
    { "CalignWithoutGroup", { { "p", Of("Panel") } }, "p.calign", Value("lt") },
    { "AlignWithoutValue", { { "p", Of("Panel") } }, "p.align", Value() },
    { "CalignWithoutValue", { { "c", Of("Column") } }, "c.calign", Value() },
    { "ImageOfWrongKind", { { "p", Of("Panel") } }, "p.image", Value(int32_t { 1 }) },
    { "ImageWithoutValueObject", { { "c", Of("Column") } }, "c.image", Value("a.png") },
    { "PathIntoAPlainObject", { { "p", Of("Panel") } }, "p.plain.x", Value(1.0f) },
    { "CreationWithoutType", {}, "a", Value(ValueMap { { "x", 1.0f } }) },
    { "CreationUnderANodeWithoutContent", { { "t", Of("Text") } }, "t.a", Value(Of("Panel")) },
};

// Uses each case's own name in place of a number, so a failing row can be found in the table.
INSTANTIATE_TEST_SUITE_P(
    Gui, GuiErrorTest, ::testing::ValuesIn(kErrors), [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace norvash
