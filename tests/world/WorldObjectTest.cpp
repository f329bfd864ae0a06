/*
 * Drives the client's world objects from the server's side: each test sends setObject pairs
 * through the fixture, then reads back the registry, the scene, the renderers, the label panel or
 * the sounds. SetObject runs one frame itself, so plain values can be checked at once, while
 * whatever is downloaded has to be awaited with WaitForSheet or RunUntil first. Pairs act in the
 * order they are listed, and several tests depend on that order. The log is evidence too: logLines
 * is cleared before a check that must not see earlier lines. A pointer from Obj is kept across
 * messages, which holds only while that object stays registered.
 */
#include "assets/Loader.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "gui/ProgressBar.h"
#include "settings/Props.h"
#include "tests/world/WorldFixture.h"
#include "world/WorldCamera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace norvash {
namespace {

using test::WorldFixture;

class WorldObjectTest : public WorldFixture { };

// Gives the label's own text. The life bar in the same panel has a UIText as well, and the lookup
// returns the one that comes first, so moving the bar ahead of the text in the template would make
// the tests read the wrong one.
UIText* Label(WorldObject& o)
{
    return o.GetObjectText<UIText>();
}

// Registry

TEST_F(WorldObjectTest, ObjectsAreAddedNamedAndRemovedByTheirUnsignedId)
{
    // The largest uint32_t. Read as a signed 32-bit number it would be -1, so the name and the log
    // line below would show any signed conversion on the way.
    SetObject(4294967295u, { { "x", 1.0f } });
    WorldObject* o = Obj(4294967295u);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Object().Name(), "obj4294967295");
    EXPECT_EQ(o->id, 4294967295u);
    EXPECT_TRUE(Logged("Add object 4294967295"));

    // Without this the line logged by the first message would still match the prefix below.
    logLines.clear();
    // Pairs is a vector and not a map, so both x entries are really sent and the second one has
    // something to override.
    SetObject(4294967295u, { { "x", 2.0f }, { "x", 3.0f } });
    EXPECT_FALSE(LoggedPrefix("Add object")) << "a known id only applies its pairs";
    EXPECT_EQ(o->Object().transform.localPosition.x, 3.0f) << "pairs apply in arrival order";

    // A message without pairs is the request to remove the object.
    SetObject(77, {});
    EXPECT_TRUE(Logged("Remove object 77")) << "an unknown id is logged and nothing else";
    EXPECT_EQ(WorldObject::objects.size(), 1u);

    SetObject(4294967295u, { { "text", "Ann" } });
    // The text pair has given the object a panel. The handle is taken before the removal because o
    // must not be used after it, while a handle can still be asked whether its target exists.
    Handle<SceneObject> label = o->panel;
    ASSERT_TRUE(label);
    SetObject(4294967295u, {});
    EXPECT_TRUE(Logged("Remove object 4294967295"));
    EXPECT_EQ(Obj(4294967295u), nullptr);
    RunFrames(1);
    EXPECT_EQ(Scene::Find("obj4294967295"), nullptr);
    EXPECT_FALSE(label) << "the label leaves the screen with its object";

    SetObject(4294967295u, { { "y", 1.0f } });
    WorldObject* again = Obj(4294967295u);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->show);
    ASSERT_TRUE(again->visualData);
    // Only y is counted: the x and text stored under the same id before the removal would make it
    // 3.
    EXPECT_EQ(again->visualData->Count(), 1u) << "a reused id starts with empty visual data";
}

// Builds the chain 1 - 2 - 3, so that removing 1 has to reach a grandchild and not just the direct
// child. The registry must lose all three ids, since an entry left for 2 or 3 would point at an
// object that went with its parent.
TEST_F(WorldObjectTest, RemovingAnObjectDropsTheObjectsAttachedUnderIt)
{
    SetObject(1, { { "x", 0.0f } });
    SetObject(2, { { "parent", 1 } });
    SetObject(3, { { "parent", 2 } });
    ASSERT_EQ(Obj(3)->Object().Parent(), &Obj(2)->Object());
    SetObject(1, {});
    EXPECT_EQ(WorldObject::objects.size(), 0u);
    RunFrames(1);
    SetObject(3, { { "x", 5.0f } });
    ASSERT_NE(Obj(3), nullptr) << "a later message creates a fresh object instead of reaching a freed one";
    EXPECT_EQ(Obj(3)->Object().Parent(), nullptr);
}

// Visual data

TEST_F(WorldObjectTest, KeyPathsStoreNestedAndActByTheirLastName)
{
    // The path is stored as maps within maps, a holding b holding x, yet the effect is that of a
    // plain x.
    SetObject(1, { { "a.b.x", 2.0f } });
    WorldObject* o = Obj(1);
    EXPECT_EQ(o->Object().transform.localPosition.x, 2.0f);
    const Value& a = o->visualData->Get("a");
    ASSERT_TRUE(a.Is<ValueMap>());
    EXPECT_EQ(a.As<ValueMap>().Get("b").As<ValueMap>().Get("x"), Value(2.0f));
    // Moves the object by hand so that a second application would show: if the key were found at
    // the top level, x would jump from 9 back to 2.
    o->Object().transform.localPosition.x = 9;
    o->ProcessVisualKey("x");
    EXPECT_EQ(o->Object().transform.localPosition.x, 9.0f) << "x is not stored at the top level";
}

TEST_F(WorldObjectTest, TheEmptyKeyReplacesTheVisualDataAndAppliesEveryEntry)
{
    SetObject(1, { { "z", 1.0f }, { "text", "old" } });
    logLines.clear();
    // The z inside deep moves the object itself, and its sign is turned on the way to the
    // transform: z 4 becomes -4. The z of 1 from the first message must leave no trace in the
    // stored map.
    ValueMap whole { { "view", "hero.spr" }, { "x", 1.5f }, { "y", 2.0f }, { "deep", ValueMap { { "z", 4.0f } } } };
    SetObject(1, { { "", whole } });
    WorldObject* o = Obj(1);
    EXPECT_EQ(*o->visualData, whole) << "replaced, not merged";
    EXPECT_EQ(o->Object().transform.localPosition, Vec3(1.5f, 2.0f, -4.0f)) << "nested maps are walked";
    int lines = 0;
    for (const auto& line : logLines)
        lines += line.starts_with("ProcessNextVisualRecursive 1 ");
    EXPECT_EQ(lines, 6) << "one line for the map, one per entry, one for the nested map and its entry";
    EXPECT_EQ(Label(*o)->text, "old") << "effects of keys the new map lacks stay";
    EXPECT_TRUE(WaitForSheet(1, "hero.spr"));
}

// One pair that the client must refuse. The name becomes part of the test's name, where googletest
// takes only letters, digits and underscores.
struct BadPair {
    const char* name;
    std::string key;
    Value value;
    // Has hero.spr loaded before the bad pair is sent. The angle case uses it, so that an angle
    // arrives at an object which shows an angle sheet but was never given an anim.
    bool withSheet = false;
};

class WorldErrorTest : public WorldFixture, public ::testing::WithParamInterface<BadPair> { };

TEST_P(WorldErrorTest, AValueOfTheWrongKindEndsTheLink)
{
    const BadPair& c = GetParam();
    if (c.withSheet) {
        SetObject(1, { { "view", "hero.spr" } });
        ASSERT_TRUE(WaitForSheet(1, "hero.spr"));
    }
    // The bad pair stands between two good ones, so y tells what ran before the error and x what
    // ran after it. In the XInteger case the bad pair aims at x itself, and x staying 0 also shows
    // that the integer 3 was not converted to a float.
    SetObject(1, { { "y", 1.0f }, { c.key, c.value }, { "x", 4.0f } });
    ASSERT_NE(Obj(1), nullptr);
    EXPECT_EQ(Obj(1)->Object().transform.localPosition.y, 1.0f) << "pairs before the error stay applied";
    EXPECT_EQ(Obj(1)->Object().transform.localPosition.x, 0.0f) << "pairs after it are dropped";
    EXPECT_TRUE(LinkLost());
    logLines.clear(); // the expected error is not a failure of the test
}

// Numbers are not converted between kinds: x, z and mt refuse an integer, i and parent refuse a
// float. A life string needs both a number and a word after it, so "Bob" and "40" each lack one
// half of what "40 Bob Smith" has.
INSTANTIATE_TEST_SUITE_P(Kinds, WorldErrorTest,
    ::testing::Values(BadPair { "XInteger", "x", Value(3) }, BadPair { "ZInteger", "z", Value(3) },
        BadPair { "MtInteger", "mt", Value(2) }, BadPair { "IFloat", "i", Value(1.0f) },
        BadPair { "ParentFloat", "parent", Value(1.0f) }, BadPair { "ViewNumber", "view", Value(5) },
        BadPair { "EmptyKeyString", "", Value("x") }, BadPair { "LifeNoNumber", "life", Value("Bob") },
        BadPair { "LifeNoWord", "life", Value("40") }, BadPair { "AngleWithoutAnim", "angle", Value(3), true }),
    [](const auto& info) { return std::string(info.param.name); });

// Animations

TEST_F(WorldObjectTest, AngleSheetsPlayTheBaseNameAndFacing)
{
    // An angle sheet's animation name is put together from the base name and the angle: WalkBack
    // loses Back, and Walk with 5 gives Walk5.
    SetObject(1, { { "view", "hero.spr" }, { "anim", "WalkBack" }, { "angle", 5 } });
    ASSERT_TRUE(WaitForSheet(1, "hero.spr"));
    WorldObject* o = Obj(1);
    EXPECT_EQ(Playing(*o), "Walk5") << "Back is dropped from the name";
    EXPECT_TRUE(Logged("1 Walk 5"));

    SetObject(1, { { "angle", 4 } });
    EXPECT_EQ(Playing(*o), "Walk5") << "a missing Walk4 keeps the old animation";

    // The overlay's name takes Over between the base name and the angle, so Walk with 3 gives
    // WalkOver3. The sheet has that one but no WalkOver5, which is why going back to angle 5 below
    // hides the overlay while the object itself still finds Walk5.
    SetObject(1, { { "overlay", 2 }, { "angle", 3 } });
    ASSERT_TRUE(o->overlay);
    EXPECT_EQ(Playing(*o), "Walk3");
    EXPECT_EQ(Playing(*o->overlay), "WalkOver3");
    EXPECT_TRUE(o->overlay->Object().ActiveSelf());
    SetObject(1, { { "angle", 5 } });
    EXPECT_FALSE(o->overlay->Object().ActiveSelf()) << "no WalkOver5: the overlay hides";

    SetObject(1, { { "flip", 1 } });
    EXPECT_FALSE(o->renderer->flipX) << "angle sheets ignore flip";
}

TEST_F(WorldObjectTest, FrontBackSheetsPlayByNameAndMirrorByFlip)
{
    SetObject(1, { { "view", "pet.spr" }, { "overlay", 1 } });
    ASSERT_TRUE(WaitForSheet(1, "pet.spr"));
    WorldObject* o = Obj(1);
    ASSERT_TRUE(o->overlay);
    // Here the name is used whole, Front included, and the overlay plays the same name with Over
    // at its end.
    SetObject(1, { { "anim", "WalkFront" } });
    EXPECT_EQ(Playing(*o), "WalkFront");
    EXPECT_EQ(Playing(*o->overlay), "WalkFrontOver");
    SetObject(1, { { "angle", 3 } });
    EXPECT_EQ(Playing(*o), "WalkFront") << "angle does nothing of its own";
    SetObject(1, { { "anim", "Nope" } });
    EXPECT_EQ(Playing(*o), "WalkFront");

    SetObject(1, { { "flip", 1 } });
    EXPECT_TRUE(o->renderer->flipX);
    EXPECT_TRUE(o->overlay->renderer->flipX);
    // The float comes after a working flip of 1, so flipX turning false proves that the value was
    // applied as "not mirrored" and not just ignored.
    SetObject(1, { { "flip", 1.0f } });
    EXPECT_FALSE(o->renderer->flipX) << "only the integer 1 mirrors";
}

TEST_F(WorldObjectTest, OnlyTheLastOfTwoViewsIsApplied)
{
    SetObject(1, { { "view", "hero.spr" }, { "view", "pet.spr" } });
    ASSERT_TRUE(WaitForSheet(1, "pet.spr"));
    // Leaves time after pet.spr has appeared for a late hero.spr to replace it, which would be the
    // sign that the first view was still being followed.
    RunFrames(10);
    EXPECT_EQ(Obj(1)->data, Loader::Get("pet.spr").GetSpriteData());
}

TEST_F(WorldObjectTest, ANewSheetAppliesTheSheetKeysAgainInOrder)
{
    // The keys are sent in an order unlike the one expected below, so the list can only match if
    // the client uses an order of its own. The x pair is there to show that a key which does not
    // depend on the sheet is not applied again.
    SetObject(1,
        { { "vcolor", "#ff0000" }, { "parent", -1 }, { "tiled", 0 }, { "textcolor", "#00ff00" }, { "color", "#0000ff" },
            { "flip", 0 }, { "anim", "IdleFront" }, { "i", 5 }, { "overlay", 1 }, { "x", 1.0f },
            { "view", "pet.spr" } });
    logLines.clear();
    ASSERT_TRUE(WaitForSheet(1, "pet.spr"));
    std::vector<std::string> keys;
    // The prefix "ProcessNextVisualRecursive 1 " is 29 characters long, so the key starts at 29
    // and ends at the next space. The offset holds for an id of one digit only.
    for (const auto& line : logLines)
        if (line.starts_with("ProcessNextVisualRecursive 1 "))
            keys.push_back(line.substr(29, line.find(' ', 29) - 29));
    EXPECT_EQ(keys,
        (std::vector<std::string> {
            "overlay", "i", "anim", "flip", "color", "textcolor", "tiled", "parent", "vcolor" }));
    WorldObject* o = Obj(1);
    EXPECT_EQ(o->renderer->sortingOrder, 5);
    // The overlay's order is the object's order plus the overlay value: 5 + 1 = 6.
    EXPECT_EQ(o->overlay->renderer->sortingOrder, 6);
    EXPECT_EQ(o->renderer->drawMode, SpriteDrawMode::Tiled) << "tiled takes any value, 0 too";
    EXPECT_EQ(o->renderer->size, Vec2(100, 200)) << "100 tiles of 1 x 2 units";
    EXPECT_EQ(Label(*o)->color, *Color::ParseHtml("#00ff00"));

    // A second sheet reuses the overlay instead of piling up another one.
    SetObject(1, { { "view", "hero.spr" }, { "anim", "Idle" }, { "angle", 3 } });
    ASSERT_TRUE(WaitForSheet(1, "hero.spr"));
    // Counts the object's own player and its overlay. A second overlay made for the new sheet
    // would bring the number to 3.
    std::vector<SpritePlayerRenderer*> players;
    o->Object().GetComponentsInChildren(players);
    EXPECT_EQ(players.size(), 2u);
    EXPECT_EQ(o->overlay->data, o->data);
}

TEST_F(WorldObjectTest, ASortingOrderIsClampedToSixteenBits)
{
    // The overlay's order would be 2147483647 + 10, more than a 32-bit int can hold, so the sum
    // must not wrap round to a negative order before it is clamped.
    SetObject(1, { { "view", "hero.spr" }, { "overlay", 10 }, { "i", 2147483647 } });
    ASSERT_TRUE(WaitForSheet(1, "hero.spr"));
    EXPECT_EQ(Obj(1)->renderer->sortingOrder, 32767);
    EXPECT_EQ(Obj(1)->overlay->renderer->sortingOrder, 32767);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, and its
    // negation would have a wider type.
    SetObject(1, { { "i", -2147483647 - 1 } });
    EXPECT_EQ(Obj(1)->renderer->sortingOrder, -32768);
}

// Attachment, label, colour

TEST_F(WorldObjectTest, ParentAttachesKeepingTheWorldPositionAndMinusOneDetaches)
{
    SetObject(1, { { "x", 3.0f } });
    // The x comes before parent, so it places the object at 5 in the world while it is still
    // detached. Hanging it under object 1 at x 3 must then leave the world position at 5.
    SetObject(2, { { "x", 5.0f }, { "parent", 1 } });
    WorldObject* child = Obj(2);
    EXPECT_EQ(child->Object().Parent(), &Obj(1)->Object());
    EXPECT_EQ(child->Object().WorldPosition().x, 5.0f);
    SetObject(2, { { "parent", 99 } });
    EXPECT_EQ(child->Object().Parent(), &Obj(1)->Object()) << "an unknown id changes nothing";
    // Object 2 already hangs under object 1, so obeying this would close a loop of parents.
    SetObject(1, { { "parent", 2 } });
    EXPECT_EQ(Obj(1)->Object().Parent(), nullptr) << "no object hangs under its own child";
    SetObject(2, { { "parent", -1 } });
    EXPECT_EQ(child->Object().Parent(), nullptr);
    EXPECT_EQ(child->Object().WorldPosition().x, 5.0f);
    logLines.clear();
}

TEST_F(WorldObjectTest, TheLabelShowsTextLifeAndIcon)
{
    SetObject(1, { { "text", 12 } });
    WorldObject* o = Obj(1);
    EXPECT_EQ(Label(*o)->text, "12");
    SetObject(1, { { "text", Value() } });
    EXPECT_EQ(Label(*o)->text, "");

    // The number is a percentage, 40 giving a fill of 0.4, and only the first word after it is
    // shown.
    SetObject(1, { { "life", "40 Bob Smith" } });
    ProgressBar* bar = o->GetObjectText<ProgressBar>();
    ASSERT_NE(bar, nullptr);
    UIImage* fill = bar->contentNode->GetComponent<UIImage>();
    UIText* barText = bar->Object().GetComponentInChildren<UIText>();
    EXPECT_TRUE(fill->enabled);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.4f);
    EXPECT_EQ(barText->text, "Bob");
    EXPECT_NE(barText, Label(*o)) << "the label text comes first in the template";
    SetObject(1, { { "life", Value() } });
    EXPECT_FALSE(fill->enabled);
    EXPECT_FALSE(bar->valueNode->GetComponent<UIImage>()->enabled);
    EXPECT_EQ(barText->text, "");

    SetObject(1, { { "icon", "pic.png" } });
    UIImage* icon = o->GetObjectText<UIImage>();
    RunUntil([&] { return bool(icon->sprite); });
    ASSERT_TRUE(icon->sprite);
    EXPECT_TRUE(icon->enabled);
    EXPECT_EQ(icon->sprite.rect, (RectF { 0, 0, 20, 10 }));
    SetObject(1, { { "icon", "hero.spr:2" } });
    // The icon still has the sprite of pic.png, so waiting for any sprite would end at once. The
    // width tells the two apart: 20 for the picture, 16 for a frame. Frame 2 starts at texel 2 x
    // 16 = 32.
    RunUntil([&] { return icon->sprite.rect.width == 16; });
    EXPECT_EQ(icon->sprite.rect, (RectF { 32, 0, 16, 32 }));

    // Nothing of the panel takes the pointer, and it lies behind every GUI node.
    std::vector<Graphic*> graphics;
    o->panel->GetComponentsInChildren(graphics);
    for (Graphic* g : graphics)
        EXPECT_FALSE(g->raycastTarget);
    EXPECT_EQ(o->panel->SiblingIndex(), 0);
}

TEST_F(WorldObjectTest, TheLabelSitsAboveTheSpriteInCanvasUnits)
{
    // With a scale of 2 a canvas unit covers two pixels, so the screen position is halved in the
    // checks below. At a scale of 1 a missing division would go unnoticed.
    Main::instance->canvas->scaleFactor = 2;
    SetObject(1, { { "view", "hero.spr" }, { "x", 1.0f }, { "y", -2.0f }, { "text", "Ann" } });
    ASSERT_TRUE(WaitForSheet(1, "hero.spr"));
    RunFrames(1);
    WorldObject* o = Obj(1);
    // The sprite stands 32 texels, 2 units, above its pivot.
    Vec3 top = Camera::Main()->WorldToScreen(o->Object().WorldPosition() + Vec3(0, 2, 0));
    EXPECT_NEAR(o->panel->GetRect().anchoredPosition.x, top.x / 2, 0.01);
    EXPECT_NEAR(o->panel->GetRect().anchoredPosition.y, top.y / 2, 0.01);
}

TEST_F(WorldObjectTest, VcolorSetsTheWholeColourAndSetAlphaReachesTheOverlay)
{
    SetObject(1, { { "view", "pet.spr" }, { "overlay", 1 } });
    ASSERT_TRUE(WaitForSheet(1, "pet.spr"));
    WorldObject* o = Obj(1);
    // The last two digits are the alpha: 80 in hexadecimal is 128, or about 0.5.
    SetObject(1, { { "vcolor", "#ff000080" } });
    EXPECT_NEAR(o->renderer->color.a, 128 / 255.0, 1e-3);
    EXPECT_EQ(o->overlay->renderer->color, Color::White()) << "the overlay keeps its colour";
    SetObject(1, { { "vcolor", "not a colour" } });
    EXPECT_NEAR(o->renderer->color.a, 128 / 255.0, 1e-3);
    o->SetAlpha(0.75f);
    EXPECT_EQ(o->renderer->color.a, 0.75f);
    EXPECT_EQ(o->overlay->renderer->color.a, 0.75f);
    EXPECT_EQ(o->renderer->color.r, 1.0f);
}

// Motion and depth

TEST_F(WorldObjectTest, MotionRunsOverItsLengthAndXRestartsIt)
{
    SetObject(1, { { "mx", 4.0f }, { "my", 2.0f }, { "mt", 2.0f } });
    WorldObject* o = Obj(1);
    // 30 frames make one second of game time, half of mt, so the object is halfway to (4, 2).
    RunFrames(30);
    EXPECT_NEAR(o->Object().transform.localPosition.x, 2.0f, 1e-3);
    EXPECT_NEAR(o->Object().transform.localPosition.y, 1.0f, 1e-3);
    RunFrames(31); // the game clock's sum of steps reaches 2 s a step late
    EXPECT_EQ(o->Object().transform.localPosition, Vec3(4, 2, 0)) << "the last step lands on the target";
    EXPECT_EQ(o->length, 0.0f);

    SetObject(2, { { "mx", 4.0f }, { "my", 4.0f }, { "mt", 0.0f } });
    RunFrames(40);
    EXPECT_EQ(Obj(2)->Object().transform.localPosition, Vec3(0, 0, 0)) << "mt 0 starts no motion";

    // About one second of the two has passed when the x pair arrives below. What is left of the
    // motion then starts again from the object's new place, with x already at its end.
    SetObject(3, { { "z", 1.0f }, { "mx", 4.0f }, { "my", 4.0f }, { "mt", 2.0f } });
    RunFrames(29);
    SetObject(3, { { "x", 7.0f } });
    WorldObject* three = Obj(3);
    EXPECT_EQ(three->Object().transform.localPosition.x, 7.0f);
    RunFrames(15);
    // 15 frames are half of the remaining second, so y is near 2. One frame moves it by 4 / 30 =
    // 0.133, which the tolerance of 0.14 just covers.
    EXPECT_NEAR(three->Object().transform.localPosition.y, 2.0f, 0.14)
        << "y restarts from 0 over one second (give or take the frame of the message)";
    EXPECT_EQ(three->Object().transform.localPosition.z, -1.0f) << "motion keeps z";
}

TEST_F(WorldObjectTest, DepthScalesAndTiledGroundSnapsUnderTheCamera)
{
    SetObject(1, { { "z", 5.0f } });
    SetObject(2, { { "z", 0.0f } });
    RunFrames(1);
    EXPECT_FLOAT_EQ(Obj(1)->Object().transform.localScale.x, 0.5f);
    EXPECT_FLOAT_EQ(Obj(2)->Object().transform.localScale.y, 1.0f);

    SetObject(3, { { "view", "tile.spr" }, { "tiled", 1 }, { "i", -32768 } });
    ASSERT_TRUE(WaitForSheet(3, "tile.spr"));
    SceneObject& camera = Camera::Main()->Object();
    // The camera's place, then where the ground must lie: on a whole number of tiles, cut towards
    // zero. 25 / 2 = 12.5 gives 12 tiles, so 24, and -25 gives -24 where rounding down would give
    // -26. 3.5 / 2 = 1.75 gives one tile, so 2, where rounding to the nearest would give 4.
    struct Case {
        float cx, cy, x, y;
    };
    // Tiles of 2 x 1 units.
    for (Case c : { Case { 25, 0, 24, 0 }, Case { -25, 0, -24, 0 }, Case { 3.5f, -2.5f, 2, -2 } }) {
        camera.transform.localPosition = { c.cx, c.cy, WorldCamera::DIST };
        RunFrames(1);
        EXPECT_EQ(Obj(3)->Object().WorldPosition().x, c.x) << c.cx;
        EXPECT_EQ(Obj(3)->Object().WorldPosition().y, c.y) << c.cy;
    }
    camera.transform.localPosition = { INFINITY, 0, WorldCamera::DIST };
    RunFrames(1);
    EXPECT_TRUE(std::isfinite(Obj(3)->Object().WorldPosition().x)) << "a camera at infinity leaves the ground";
    SetObject(3, { { "z", -10.0f } });
    RunFrames(2);
    EXPECT_TRUE(std::isfinite(Obj(3)->Object().WorldPosition().x));
}

// Fading

class FadeTest : public WorldFixture { };

TEST_F(FadeTest, AnObjectLowOnTheScreenFadesOncePerCrossing)
{
    const float line = 0.49f * Screen::Size().y;
    SetObject(1, { { "view", "hero.spr" }, { "anim", "Walk" }, { "angle", 3 } });
    ASSERT_TRUE(WaitForSheet(1, "hero.spr"));
    WorldObject* o = Obj(1);
    Camera* camera = Camera::Main();
    auto screenY = [&](float y) { return camera->WorldToScreen(Vec3(0, y, 0)).y; };

    // The highest world y whose screen y is still on or below the line.
    float low = -20, high = 20;
    // Bisection that keeps low on or below the line and high above it, which needs the line to lie
    // between the two start values and screen y to grow with world y. Long before 200 halvings mid
    // rounds to low or high and the pair settles on neighbouring floats, so the two positions
    // tested below differ by the least possible step.
    for (int i = 0; i < 200; ++i) {
        float mid = (low + high) / 2;
        (screenY(mid) <= line ? low : high) = mid;
    }
    SetObject(1, { { "y", low } });
    RunFrames(2);
    EXPECT_FALSE(o->show) << "on the line counts as low (screen y " << screenY(low) << ", line " << line << ")";
    EXPECT_EQ(o->renderer->material, Main::instance->hideBigMaterial) << "a bilinear sheet fades with hideBig";
    SetObject(1, { { "y", high } });
    RunFrames(2);
    EXPECT_TRUE(o->show);
    EXPECT_EQ(o->renderer->material, Main::instance->defaultMaterial);
    SetObject(1, { { "y", -20.0f } });
    RunFrames(2);
    EXPECT_FALSE(o->show);
}

TEST_F(FadeTest, HeldBackAnimationsPlayWhenShownAgain)
{
    // Angle 5 matters: hero.spr has a Hide5 but no Hide3, and it is this animation that holds the
    // others back.
    SetObject(1, { { "view", "hero.spr" }, { "anim", "Idle" }, { "angle", 5 }, { "y", -20.0f } });
    ASSERT_TRUE(WaitForSheet(1, "hero.spr"));
    RunFrames(2);
    WorldObject* o = Obj(1);
    ASSERT_FALSE(o->show);
    SetObject(1, { { "anim", "Walk" } });
    EXPECT_NE(Playing(*o), "Walk5") << "Hide5 holds anim changes back while faded";
    // Brings the object back up without sending anim again, so Walk5 can only come from the value
    // stored while it was faded.
    SetObject(1, { { "y", 0.0f } });
    RunFrames(2);
    EXPECT_EQ(Playing(*o), "Walk5");
}

TEST_F(FadeTest, SomeObjectsNeverFade)
{
    struct Case {
        const char* what;
        Pairs pairs;
    };
    const std::vector<Case> cases {
        { "order 32767", { { "i", 32767 } } },
        { "order below 0", { { "i", -1 } } },
        { "a wide sprite", { { "view", "wide.spr" } } },
    };
    uint32_t id = 10;
    for (const Case& c : cases) {
        Pairs pairs { { "view", "hero.spr" }, { "anim", "Idle" }, { "angle", 3 } };
        // The extra pairs go in after the common ones, so the wide.spr view overrides hero.spr,
        // and before y, so each object has its special property by the time it is moved low.
        pairs.insert(pairs.end(), c.pairs.begin(), c.pairs.end());
        pairs.push_back({ "y", -20.0f });
        SetObject(id, pairs);
        ++id;
    }
    SetObject(1, { { "view", "hero.spr" }, { "anim", "Idle" }, { "angle", 3 } });
    // The parent stays at y 0, so object 2 is low on the screen while the object it hangs under is
    // not.
    SetObject(2, { { "view", "hero.spr" }, { "anim", "Idle" }, { "angle", 3 }, { "parent", 1 }, { "y", -20.0f } });
    RunFrames(60);
    // Ids were handed out from 10 in the order of the cases, so i - 10 finds the case again.
    for (uint32_t i = 10; i < id; ++i) {
        ASSERT_TRUE(Obj(i)->renderer) << cases[i - 10].what;
        EXPECT_EQ(Obj(i)->renderer->material, Main::instance->defaultMaterial) << cases[i - 10].what;
    }
    EXPECT_TRUE(Obj(2)->show) << "an attached object is not tested on its own";
    EXPECT_EQ(Obj(2)->renderer->material, Main::instance->defaultMaterial);
    logLines.clear();
}

TEST_F(FadeTest, AFadedObjectWithANewSheetDrawsNormallyUntilItCrossesAgain)
{
    SetObject(1, { { "view", "hero.spr" }, { "anim", "Idle" }, { "angle", 3 }, { "y", -20.0f } });
    ASSERT_TRUE(WaitForSheet(1, "hero.spr"));
    RunFrames(2);
    WorldObject* o = Obj(1);
    ASSERT_EQ(o->renderer->material, Main::instance->hideBigMaterial);
    // The fade belongs to the crossing and not to the state: show stays false under the new sheet,
    // but since no line is crossed the new sheet keeps the default material.
    SetObject(1, { { "view", "pet.spr" } });
    ASSERT_TRUE(WaitForSheet(1, "pet.spr"));
    RunFrames(2);
    EXPECT_FALSE(o->show);
    EXPECT_EQ(o->renderer->material, Main::instance->defaultMaterial);
}

// Sounds and volume

TEST_F(WorldObjectTest, ObjectVolumeReachesEverySoundAndZeroStartsNone)
{
    SetObject(1, { { "x", 0.0f } });
    // Both sources exist before the volume message is sent, so it has to reach sounds that are
    // already there. The byte is a percentage: 50 becomes 0.5.
    AudioSource& own = Obj(1)->Object().AddComponent<AudioSource>();
    SetObject(2, { { "parent", 1 } });
    AudioSource& childs = Obj(2)->Object().AddComponent<AudioSource>();
    OutPacket volume(PacketType::objectVolume);
    volume.GetWriter().WriteByte(50);
    peer->Send(std::move(volume));
    RunFrames(1);
    EXPECT_EQ(WorldObject::volume, 50);
    EXPECT_FLOAT_EQ(own.volume, 0.5f);
    EXPECT_FLOAT_EQ(childs.volume, 0.5f);

    OutPacket off(PacketType::objectVolume);
    off.GetWriter().WriteByte(0);
    peer->Send(std::move(off));
    RunFrames(1);
    SetObject(3, { { "sound", "chime.ogg" } });
    RunFrames(10);
    EXPECT_EQ(Obj(3)->Object().GetComponent<AudioSource>(), nullptr) << "volume 0 starts no sound";
    EXPECT_EQ(assets->Requests("/chime.ogg"), 0);
    SetObject(1, { { "pitch", 1.5f } });
    EXPECT_FLOAT_EQ(own.pitch, 1.5f) << "pitch still acts";
    EXPECT_FLOAT_EQ(childs.pitch, 1.0f) << "and never on an attached object's sound";
}

TEST_F(WorldObjectTest, SoundsPlayOnTheObjectsOwnSourceAtTheSharedVolume)
{
    WorldObject::volume = 40;
    const std::string chime = assets->Origin() + "/chime.ogg";
    SetObject(1, { { "x", 0.0f } });
    SetObject(2, { { "parent", 1 }, { "sound", chime } });
    AudioSource* childs = nullptr;
    RunUntil([&] { return (childs = Obj(2)->Object().GetComponent<AudioSource>()) != nullptr; });
    ASSERT_NE(childs, nullptr) << "an absolute .ogg name loads";
    ASSERT_TRUE(childs->IsPlaying());
    EXPECT_FLOAT_EQ(childs->volume, 0.4f);

    // Object 1 has no source yet while its child has one. A search that went down into the
    // children would find the child's source and move or stop the wrong sound.
    SetObject(1, { { "soundpos", 0.0f } });
    EXPECT_TRUE(childs->IsPlaying()) << "a parent without a sound of its own leaves the child's alone";
    SetObject(1, { { "sound", chime } });
    AudioSource* own = nullptr;
    RunUntil([&] { return (own = Obj(1)->Object().GetComponent<AudioSource>()) != nullptr; });
    ASSERT_NE(own, nullptr) << "the parent gets a source of its own";
    EXPECT_NE(own, childs);

    SetObject(2, { { "pitch", 1.5f }, { "soundpos", 0.05f } });
    EXPECT_FLOAT_EQ(childs->pitch, 1.5f);
    EXPECT_TRUE(childs->IsPlaying());
    EXPECT_NEAR(childs->Time(), 0.05, 0.01);
    SetObject(2, { { "soundpos", 1000.0f } });
    EXPECT_FALSE(childs->IsPlaying()) << "a position past the clip stops it";
}

// Names of assets

TEST_F(WorldObjectTest, AbsoluteAssetNamesLoadWholeWithOrWithoutAFrame)
{
    const std::string origin = assets->Origin();
    SetObject(1, { { "view", origin + "/hero.spr" } });
    ASSERT_TRUE(WaitForSheet(1, origin + "/hero.spr"));
    // The origin has a colon of its own after the scheme, so the frame number must be split off at
    // the end of the name without cutting the address. Frame 1 starts at texel 16.
    SetObject(1, { { "icon", origin + "/hero.spr:1" } });
    UIImage* icon = Obj(1)->GetObjectText<UIImage>();
    RunUntil([&] { return bool(icon->sprite); });
    EXPECT_EQ(icon->sprite.rect, (RectF { 16, 0, 16, 32 }));

    Send("pic", Map({ { "type", "Image" }, { "image", origin + "/pic.png" } }));
    UIImage* picture = Find("pic")->GetComponentInChildren<UIImage>();
    RunUntil([&] { return picture && picture->sprite; });
    ASSERT_TRUE(picture && picture->sprite) << "a GUI picture by its absolute name";
    EXPECT_EQ(picture->sprite.rect.Size(), Vec2(20, 10));
    EXPECT_EQ(assets->Requests("/pic.png"), 1);

    Send("frame", Map({ { "type", "Image" }, { "image", origin + "/hero.spr:3" } }));
    UIImage* frame = Find("frame")->GetComponentInChildren<UIImage>();
    RunUntil([&] { return frame && frame->sprite; });
    ASSERT_TRUE(frame && frame->sprite) << "a GUI picture from a sheet by its absolute name";
    EXPECT_EQ(frame->sprite.rect, (RectF { 48, 0, 16, 32 }));
}

// Reconnect and the lost link

TEST_F(WorldObjectTest, AReconnectEmptiesTheRegistryAlsoOfObjectsFromTheSamePoll)
{
    SetObject(5, { { "x", 1.0f } });
    test::LoopbackServer next;
    OutPacket reconnect(PacketType::reconnect);
    reconnect.writeString("127.0.0.1");
    reconnect.GetWriter().WriteUInt16(next.Port());
    peer->Send(std::move(reconnect));
    // Queued without running a frame, unlike SetObject, so that this message waits right behind
    // the reconnect and is read in the same poll. Object 6 must not slip into the registry after
    // it has been emptied.
    QueueObject(6, { { "x", 1.0f } });
    RunFrames(3);
    EXPECT_EQ(WorldObject::objects.size(), 0u);
    EXPECT_EQ(Scene::Find("obj5"), nullptr);
    logLines.clear();
}

TEST_F(WorldObjectTest, ALostLinkKeepsTheStoredServerWhileObjectsExist)
{
    Props::Set("host", Value("game.example"));
    SetObject(5, { { "x", 1.0f } });
    // Destroying the peer closes the server's end of the link while object 5 is still registered.
    // The stored host must outlive that.
    peer.reset();
    RunSeconds(0.5);
    EXPECT_EQ(Props::Get("host", Value()), Value("game.example"));
    logLines.clear();
}

} // namespace
} // namespace norvash
