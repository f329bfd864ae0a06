/*
 * Runs the image player and the renderer player inside a scene and checks which sprite, mirroring
 * and material reach the component that draws. Small sheets are built in memory, handed to a
 * player through SetSpriteData, and RunFrames then moves the clock by about 1/30 s a frame. With
 * 0.1 s animation frames, four engine frames reach the second picture. A new sheet or animation
 * shows at once, without waiting for the next engine frame. The tests also pin down what a player
 * leaves alone: components already on the object, and the last sprite when nothing new can be
 * shown.
 */
#include "assets/SpritePlayerImage.h"
#include "assets/SpritePlayerRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIImage.h"
#include "tests/assets/SheetBytes.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

namespace norvash {
namespace {

using test::PngOf;
using test::SheetBytes;

// Three sprites; "walk" plays them in order at 0.1 s a frame, "hop" starts mirrored.
std::shared_ptr<SpriteData> PlainSheet()
{
    SheetBytes s;
    // 0x43 is three sprites at 16 pixels per unit. Offsets of -4 and -8 on 8 x 8 sprites put the
    // pivot at the middle of the lower edge.
    s.Image(PngOf(24, 8)).U8(0x43).Sprite(0, 0, 8, 8, -4, -8).Sprite(8, 0, 8, 8, -4, -8).Sprite(16, 0, 8, 8, -4, -8);
    // 0x82 is sprite 2 with the mirror bit.
    s.U8(2).Animation("walk", 10, { 0, 1, 2 }).Animation("hop", 10, { 0x82, 1 });
    return std::make_shared<SpriteData>(s.bytes);
}

// The same sprites with a "Front" animation whose frames carry mirror flags.
std::shared_ptr<SpriteData> FrontSheet()
{
    SheetBytes s;
    s.Image(PngOf(24, 8)).U8(0x43).Sprite(0, 0, 8, 8, -4, -8).Sprite(8, 0, 8, 8, -4, -8).Sprite(16, 0, 8, 8, -4, -8);
    s.U8(1).Animation("walkFront", 10, { 0x80, 1 });
    return std::make_shared<SpriteData>(s.bytes);
}

// Builds a new sheet for each test, and clears the static default material so that it can't reach
// the next one.
class SpritePlayerTest : public test::EngineFixture {
protected:
    void TearDown() override
    {
        SpritePlayerRenderer::defaultMaterial = nullptr;
        EngineFixture::TearDown();
    }
    std::shared_ptr<SpriteData> sheet = PlainSheet();
};

TEST_F(SpritePlayerTest, ImagePlayerAddsAnAspectKeepingImageAndShowsTheFirstFrameAtOnce)
{
    auto& player = Scene::CreateObject("icon").AddComponent<SpritePlayerImage>();
    player.SetSpriteData(sheet);
    UIImage* image = player.Object().GetComponent<UIImage>();
    ASSERT_TRUE(image);
    EXPECT_EQ(player.image.Get(), image);
    EXPECT_TRUE(image->preserveAspect);
    EXPECT_EQ(image->sprite, sheet->sprites[0]) << "walk, the first animation, shows in the same frame";

    RunFrames(4); // 0.13 s: the second frame of walk
    EXPECT_EQ(image->sprite, sheet->sprites[1]);
    player.Play("walk");
    EXPECT_EQ(player.time, 0);
    EXPECT_EQ(image->sprite, sheet->sprites[0]) << "Play of the playing animation restarts it";
    player.Play("hop");
    EXPECT_EQ(image->sprite, sheet->sprites[2]) << "a new animation shows at once";
}

// The count of two is the found image plus the player: no second image was added, and
// preserveAspect, which the player turns on for an image it adds itself, stays off.
TEST_F(SpritePlayerTest, ImagePlayerKeepsAFoundImageAsItIs)
{
    auto& object = Scene::CreateObject("icon");
    auto& image = object.AddComponent<UIImage>();
    auto& player = object.AddComponent<SpritePlayerImage>();
    player.SetSpriteData(sheet);
    EXPECT_EQ(player.image.Get(), &image);
    EXPECT_FALSE(image.preserveAspect);
    EXPECT_EQ(object.Components().size(), 2u);
}

TEST_F(SpritePlayerTest, NoSheetLeavesTheLastSpriteShowing)
{
    auto& player = Scene::CreateObject("icon").AddComponent<SpritePlayerImage>();
    player.SetSpriteData(sheet);
    RunFrames(4);
    player.SetSpriteData(nullptr);
    RunFrames(10);
    EXPECT_EQ(player.image->sprite, sheet->sprites[1]);
    EXPECT_TRUE(player.animation) << "the previous animation stays";
}

// Without "Front" in an animation name, the frame's mirror bit is written over flipX on the next
// frame. With it, FlipX alone decides and the frames' bits are ignored.
TEST_F(SpritePlayerTest, RendererPlayerMirrorsByTheFramesUnlessTheSheetHasFront)
{
    auto& player = Scene::CreateObject("hero").AddComponent<SpritePlayerRenderer>();
    player.SetSpriteData(sheet);
    SpriteRenderer* renderer = player.renderer.Get();
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->sprite, sheet->sprites[0]);
    player.FlipX(true);
    EXPECT_TRUE(renderer->flipX);
    RunFrames(1);
    EXPECT_FALSE(renderer->flipX) << "the frame's own mirror flag wins at the next frame";
    player.Play("hop");
    EXPECT_TRUE(renderer->flipX) << "hop's first frame is mirrored, at once";
    EXPECT_EQ(renderer->sprite, sheet->sprites[2]);

    auto front = FrontSheet();
    player.SetSpriteData(front);
    player.FlipX(false);
    RunFrames(5);
    EXPECT_FALSE(renderer->flipX) << "with Front the frames never mirror";
    // By now the second frame is showing, whose mirror bit is clear, so a true flipX can come from
    // this call alone.
    player.FlipX(true);
    RunFrames(5);
    EXPECT_TRUE(renderer->flipX);
    EXPECT_EQ(renderer->sprite, front->sprites[1]) << "0.33 s: the second frame";
}

// The order, flip and alpha setters have no renderer to act on until SetSpriteData finds or adds
// one. Calls made earlier are dropped, not saved up for later.
TEST_F(SpritePlayerTest, RendererPlayerSetsOrderAlphaAndMaterialOnlyOnceItHasARenderer)
{
    auto& object = Scene::CreateObject("hero");
    auto& player = object.AddComponent<SpritePlayerRenderer>();
    player.SetOrder(5);
    player.FlipX(true);
    player.SetAlpha(0.5f);
    EXPECT_FALSE(object.GetComponent<SpriteRenderer>()) << "nothing happens before the first sheet";

    auto& renderer = object.AddComponent<SpriteRenderer>();
    // A color other than white shows that SetAlpha changes the alpha and keeps red, green and
    // blue.
    renderer.color = { 1, 0, 0, 1 };
    SpritePlayerRenderer::defaultMaterial = Material::FadePoint();
    SpritePlayer& base = player;
    base.SetSpriteData(sheet); // virtual: the renderer player's own
    EXPECT_EQ(player.renderer.Get(), &renderer) << "the renderer on the object is taken";
    EXPECT_EQ(renderer.material, Material::FadePoint());
    player.SetAlpha(0.5f);
    EXPECT_EQ(renderer.color, (Color { 1, 0, 0, 0.5f }));
    player.SetOrder(7);
    EXPECT_EQ(renderer.sortingOrder, 7);
    // FlipX and SetOrder are bound by the static type, so a call through a SpritePlayer reference
    // doesn't reach the renderer, unlike SetSpriteData above.
    base.FlipX(true); // not virtual: the base's does nothing
    EXPECT_FALSE(renderer.flipX);
    base.SetOrder(1);
    EXPECT_EQ(renderer.sortingOrder, 7);
}

TEST_F(SpritePlayerTest, PlayingAMissingAnimationShowsNothingNew)
{
    auto& player = Scene::CreateObject("hero").AddComponent<SpritePlayerRenderer>();
    // Must do no harm without a sheet, and doesn't stop the first sheet from showing sprite 0.
    player.Play("walk"); // before any sheet
    player.SetSpriteData(sheet);
    player.Play("run");
    EXPECT_TRUE(LoggedPrefix("error: No animation run"));
    // Five frames are about 0.17 s, enough for "walk" to reach sprite 1. Sprite 0 still showing
    // means that the failed Play also stopped the earlier animation.
    RunFrames(5);
    EXPECT_EQ(player.renderer->sprite, sheet->sprites[0]);
}

} // namespace
} // namespace norvash
