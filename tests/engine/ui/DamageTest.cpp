// A frame is drawn only when its draws differ from those on screen. Each change below must show
// (the picture differs from before), be drawn at the next frame, and leave exactly the picture
// a fresh full redraw gives; a frame without changes draws nothing.
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/Projection.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UIText.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "tests/engine/ui/UiFixture.h"

#include <filesystem>
#include <functional>

namespace norvash {
namespace {

using test::UiFixture;

// A checkerboard of 4 x 4 pixel squares whose green rises from left to right, so that a shifted or
// mirrored picture differs from the first. At side 16, column 8 has green 8 * 255 / 16 = 127. The
// hue is the red of every other square and sets one texture apart from another.
std::shared_ptr<Texture> Checker(int side, uint8_t alpha, uint8_t hue)
{
    // Widened before multiplying, so the product is not worked out as an int.
    std::vector<uint8_t> px(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &px[(size_t(y) * side + x) * 4];
            const bool on = ((x / 4) + (y / 4)) % 2 == 0;
            p[0] = on ? 230 : hue;
            p[1] = uint8_t(x * 255 / side);
            p[2] = on ? 40 : 200;
            p[3] = alpha;
        }
    return Texture::FromPixels(side, side, std::move(px));
}

// Adds to the drawing fixture a fixed scene and a way to draw it afresh. A test calls Build, lets
// the frames settle, changes something through the pointers below, and compares the screen with
// FullRedraw or the running counts with those taken earlier.
class DamageTest : public test::DrawnUiFixture {
protected:
    // A world of a tiled ground and a sprite under two canvases holding one of each drawing
    // component: filled and pictured images, a bar, texts, an input field, a scroll view of
    // texts behind a mask, and an opaque cover over a picture it hides.
    void Build()
    {
        // Build runs once per case, so the objects and input state of the case before are dropped
        // first. This also ends the life of what the pointers below referred to; they are all set
        // again here.
        Scene::Clear();
        EventSystem::Reset();
        SceneObject& eye = Scene::CreateObject("camera");
        eye.transform.localPosition = { 0, 0, -10 };
        camera = &eye.AddComponent<Camera>();
        // The 10 is the distance from the camera at z -10 to the sprites at z 0, so the two must
        // change together.
        camera->fieldOfView = FieldOfViewFor(kScreen.y, 1, 10);
        SceneObject& groundObject = Scene::CreateObject("ground");
        ground = &groundObject.AddComponent<SpriteRenderer>();
        ground->sprite = Sprite::Whole(Checker(16, 255, 90), 16);
        ground->drawMode = SpriteDrawMode::Tiled;
        ground->size = { 6, 3 };
        // Lies between the hero's usual order and the -2 that one case gives the hero to slip it
        // under the ground.
        ground->sortingOrder = -1;
        SceneObject& heroObject = Scene::CreateObject("hero");
        heroObject.transform.localPosition = { 1, 0, 0 };
        heroObject.transform.localScale = { 2.5f, 2.5f, 1 };
        hero = &heroObject.AddComponent<SpriteRenderer>();
        // The alpha of 200 lets the ground show through, so the result depends on what is drawn
        // below as well.
        hero->sprite = Sprite::Whole(Checker(16, 200, 20), 16);

        root = &Scene::CreateObject("Canvas");
        canvas = &root->AddComponent<Canvas>();
        canvas->SetScreenSize(kScreen);
        panel = &Box(*root, "Panel", { 20, 20, 200, 120 }).AddComponent<UIImage>();
        // Translucent, so a redraw that blended it over the old picture instead of a cleared one
        // would come out different.
        panel->color = { 0.2f, 0.3f, 0.8f, 0.6f };
        SceneObject& pictureObject = Box(*root, "Picture", { 240, 20, 64, 40 });
        picture = &pictureObject.AddComponent<UIImage>();
        picture->sprite = Sprite::Whole(Checker(16, 255, 60), 1);
        // Not white, so that turning the tint off changes the picture.
        picture->color = { 1, 0.5f, 0.5f, 1 };
        bar = &Box(*root, "Bar", { 20, 160, 200, 20 }).AddComponent<UIImage>();
        bar->color = { 0.1f, 0.9f, 0.2f, 1 };
        bar->type = UIImage::Type::Filled;
        // Half full, because a full bar looks the same filled from either side.
        bar->fillAmount = 0.5f;
        label = &Box(*root, "Label", { 20, 200, 200, 30 }).AddComponent<UIText>();
        label->text = "Hello there";
        label->fontSize = 16;
        label->color = Color::White();
        SceneObject& fieldObject = Box(*root, "Field", { 20, 240, 160, 26 });
        field = &fieldObject.AddComponent<InputField>();
        fieldText = &Box(fieldObject, "Text", { 0, 0, 160, 26 }).AddComponent<UIText>();
        fieldText->fontSize = 14;
        field->textComponent = Handle<UIText>(fieldText);
        field->SetTextWithoutNotify("typed");
        // Spans 330 to 350 across and 30 to 50 in height, wholly within the cover's 320 to 380 and
        // 20 to 70. The cover is added later and opaque, so nothing of this square shows until the
        // cover is turned off.
        hidden = &Box(*root, "Hidden", { 330, 30, 20, 20 }).AddComponent<UIImage>();
        hidden->color = { 1, 1, 0, 1 };
        cover = &Box(*root, "Cover", { 320, 20, 60, 50 }).AddComponent<UIImage>();
        cover->color = { 0.4f, 0.4f, 0.4f, 1 };

        viewport = &Box(*root, "Viewport", { 240, 100, 120, 90 });
        mask = &viewport->AddComponent<RectMask>();
        viewport->AddComponent<UIImage>().color = { 0, 0, 0, 0.5f };
        SceneObject& content = viewport->AddChild("Content");
        Rect& c = content.GetRect();
        // Anchored to both sides of the viewport's top edge: the width follows the viewport, and
        // the height is the fixed 400 below, hanging down from the top. With a view 90 high, that
        // leaves 310 to scroll.
        c.anchorMin = { 0, 1 };
        c.anchorMax = { 1, 1 };
        c.pivot = { 0, 1 };
        c.sizeDelta = { 0, 400 };
        auto& column = content.AddComponent<VerticalLayoutGroup>();
        // The lines keep their own heights instead of sharing out the 400, so one that grows
        // pushes down those below it.
        column.childForceExpandHeight = false;
        for (int i = 0; i < 12; ++i) {
            auto& t = content.AddChild("Line" + std::to_string(i)).AddComponent<UIText>();
            t.text = "Line " + std::to_string(i);
            t.fontSize = 14;
        }
        scroll = &viewport->AddComponent<ScrollView>();
        scroll->content = Handle<SceneObject>(&content);
        scroll->viewport = Handle<SceneObject>(viewport);

        SceneObject& overlayRoot = Scene::CreateObject("Overlay");
        overlay = &overlayRoot.AddComponent<Canvas>();
        overlay->SetScreenSize(kScreen);
        // Draws this canvas over the main one; a case sets it to -1 to put it beneath.
        overlay->sortOrder = 1;
        overlayText = &Box(overlayRoot, "Note", { 60, 100, 200, 40 }).AddComponent<UIText>();
        overlayText->text = "On top";
        overlayText->fontSize = 24;
        overlayText->color = { 1, 0.8f, 0, 1 };
    }

    // The frame drawn afresh from nothing, as the last frame should look: every canvas lays
    // out again, so that a change a canvas failed to notice shows as a difference.
    std::vector<uint8_t> FullRedraw(Color clear = Color::Black())
    {
        for (Canvas* c : Canvas::Sorted())
            c->InvalidateLayout();
        SdlRenderDevice& device = platform->Device();
        // The colour has to be the one the platform clears with, or the two pictures would differ
        // wherever the scene leaves the background bare.
        device.Clear(clear);
        // Draws straight to the device and not through the frame loop, so Replays does not count
        // it, though the layouts it causes do count. It also draws over the picture of the last
        // frame, which callers must read beforehand if they need it.
        Renderer::Draw(device);
        return device.ReadPixels();
    }

    // These point into the scene and own nothing. They are null until Build runs, and hold until
    // the next Build or until a case destroys the object.
    Camera* camera = nullptr;
    SpriteRenderer* ground = nullptr;
    SpriteRenderer* hero = nullptr;
    UIImage* panel = nullptr;
    UIImage* picture = nullptr;
    UIImage* bar = nullptr;
    UIImage* hidden = nullptr;
    UIImage* cover = nullptr;
    UIText* label = nullptr;
    UIText* fieldText = nullptr;
    UIText* overlayText = nullptr;
    InputField* field = nullptr;
    SceneObject* viewport = nullptr;
    RectMask* mask = nullptr;
    ScrollView* scroll = nullptr;
    Canvas* overlay = nullptr;
};

// Each case goes through the same steps: build, set up, settle, check that still frames cost
// nothing, change, run one frame, compare. The picture must differ from the one before, or the
// case would prove nothing, and must equal the full redraw, or something stale was left on screen.
TEST_F(DamageTest, EveryVisibleChangeIsDrawnAndMatchesAFullRedraw)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        // What the full redraw starts from; a case that changes the platform's clear colour must
        // give the same colour here.
        Color clear = Color::Black();
        // Before the still frames: a scroll view scrolled so that its first lines lie above the
        // mask (and are not drawn), a layout element on a line.
        std::function<void()> setup = {};
    };
    // The scroll view's lines, its first ones scrolled out of sight above the mask: changes to
    // what is not drawn that move what is.
    auto line = [&](int i) { return viewport->FindPath("Content")->Child(size_t(i)); };
    // Position 1 is the top and 0 the end, so 0.55 leaves 0.45 of the 310 units of travel, about
    // 140, above the mask: room for the first lines to be out of sight.
    auto scrolled = [&] { scroll->SetNormalizedPosition({ 0, 0.55f }); };
    auto withElement = [&] {
        scrolled();
        auto& e = line(0)->AddComponent<LayoutElement>();
        e.minHeight = 20;
    };
    // Looked up at each call, because Build replaces the lines for every case and a pointer kept
    // from an earlier one would dangle. For the same reason the cases reach the fixture's members
    // by reference.
    auto element = [&] { return line(0)->GetComponent<LayoutElement>(); };
    // Set by the setup below and used by the change of the same case, the only one that has it.
    UIText* runOn = nullptr;
    auto overhanging = [&] {
        // A text whose rectangle lies left of the screen, running on into it.
        runOn = &Box(*root, "RunOn", { -120, 270, 100, 20 }).AddComponent<UIText>();
        runOn->text = "runs on into the screen";
        runOn->fontSize = 16;
        // The rectangle ends at x = -20; unwrapped, the text runs past that edge and into view.
        // Leaving out draws by their rectangle alone would lose it.
        runOn->wrap = false;
    };
    // Built once, before any scene of this test exists: the functions run later, each against the
    // scene built for its own case.
    const Case cases[] = {
        { "image colour",
            [&] {
                panel->color = { 0.8f, 0.3f, 0.2f, 0.6f };
            } },
        { "image moved",
            [&] {
                panel->Object().GetRect().anchoredPosition = { 24, 22 };
            } },
        { "image resized",
            [&] {
                panel->Object().GetRect().sizeDelta = { 150, 100 };
            } },
        { "picture tint",
            [&] {
                picture->color = { 0.5f, 1, 0.5f, 1 };
            } },
        { "picture tint's alpha", [&] { picture->color.a = 0.5f; } },
        { "picture replaced", [&] { picture->sprite = Sprite::Whole(Checker(16, 255, 250), 1); } },
        { "picture keeps its aspect", [&] { picture->preserveAspect = true; } },
        { "picture untinted", [&] { picture->tintSprite = false; } },
        { "bar filled", [&] { bar->SetFillAmount(0.8f); } },
        { "bar from the right", [&] { bar->fillOrigin = UIImage::FillOrigin::Right; } },
        { "text changed", [&] { label->text = "Hello again"; } },
        { "text colour",
            [&] {
                label->color = { 0.2f, 1, 0.4f, 1 };
            } },
        { "text size", [&] { label->fontSize = 20; } },
        { "text alignment", [&] { label->alignment = TextAnchor::MiddleRight; } },
        { "field typed", [&] { field->SetText("typed more"); } },
        { "view scrolled",
            [&] {
                scroll->SetNormalizedPosition({ 0, 0.3f });
            } },
        { "mask off", [&] { mask->enabled = false; } },
        { "object hidden", [&] { label->Object().SetActive(false); } },
        { "graphic disabled", [&] { panel->enabled = false; } },
        { "object destroyed", [&] { picture->Object().Destroy(); } },
        { "object added",
            [&] {
                Box(*root, "New", { 100, 250, 40, 30 }).AddComponent<UIImage>().color = { 1, 0, 1, 1 };
            } },
        { "cover gone", [&] { cover->enabled = false; } },
        { "canvas scale", [&] { canvas->scaleFactor = 1.25f; } },
        { "canvases swapped", [&] { overlay->sortOrder = -1; } },
        { "sprite moved", [&] { hero->Object().transform.localPosition.x = 3; } },
        { "sprite tint",
            [&] {
                hero->color = { 1, 0.3f, 0.3f, 1 };
            } },
        { "sprite mirrored", [&] { hero->flipX = true; } },
        { "sprite order", [&] { hero->sortingOrder = -2; } },
        { "sprite filter", [&] { hero->sprite.texture->SetFilter(FilterMode::Point); } },
        { "ground size",
            [&] {
                ground->size = { 8, 4 };
            } },
        { "camera moved", [&] { camera->Object().transform.localPosition.y = 1.5f; } },
        { "hidden line grows", [&] { line(0)->GetComponent<UIText>()->text = "Line 0\nand\nmore"; }, Color::Black(),
            scrolled },
        { "hidden line made inactive", [&] { line(1)->SetActive(false); }, Color::Black(), scrolled },
        { "hidden line gets a bigger font", [&] { line(0)->GetComponent<UIText>()->fontSize = 30; }, Color::Black(),
            scrolled },
        { "line spacing", [&] { viewport->FindPath("Content")->GetComponent<VerticalLayoutGroup>()->spacing = 5; },
            Color::Black(), scrolled },
        { "line padding", [&] { viewport->FindPath("Content")->GetComponent<VerticalLayoutGroup>()->padding.top = 30; },
            Color::Black(), scrolled },
        { "hidden line's preferred height", [&] { element()->preferredHeight = 60; }, Color::Black(), withElement },
        { "hidden line leaves the layout", [&] { element()->ignoreLayout = true; }, Color::Black(), withElement },
        { "hidden line's layout element turned off", [&] { element()->enabled = false; }, Color::Black(),
            [&] {
                // With a preferred height of 60 in force, turning the element off has a height to
                // give back and the lines below move up.
                withElement();
                element()->preferredHeight = 60;
            } },
        { "hidden line's layout element removed", [&] { element()->Destroy(); }, Color::Black(),
            [&] {
                // The same height, but here the component goes away altogether, so the canvas must
                // notice that it is gone and not just that a flag has changed.
                withElement();
                element()->preferredHeight = 60;
            } },
        // Texts' inputs are counted when written, not checked each frame: each one written on
        // a line out of sight must still move the lines below it.
        { "hidden line's font", [&] { line(0)->GetComponent<UIText>()->font = "monospace"; }, Color::Black(),
            [&] {
                // The letter i is narrow in a proportional font and as wide as the others in a
                // monospaced one. The new font makes this text wider, so it wraps into more rows
                // and pushes the visible lines down.
                scrolled();
                line(0)->GetComponent<UIText>()->text = "iiii iiii iiii iiii iiii iiii iiii";
            } },
        { "hidden line's text grown by appending", [&] { line(0)->GetComponent<UIText>()->text += "\nmore"; },
            Color::Black(), scrolled },
        { "hidden line's text disabled", [&] { line(0)->GetComponent<UIText>()->enabled = false; }, Color::Black(),
            scrolled },
        { "hidden line's text enabled", [&] { line(0)->GetComponent<UIText>()->enabled = true; }, Color::Black(),
            [&] {
                // Off before the still frames, so that they settle without this line's text and
                // enabling it is the change.
                scrolled();
                line(0)->GetComponent<UIText>()->enabled = false;
            } },
        { "hidden line unwrapped", [&] { line(0)->GetComponent<UIText>()->wrap = false; }, Color::Black(),
            [&] {
                scrolled();
                // Needs to wrap at first: only then does turning the wrapping off make the line
                // lower.
                line(0)->GetComponent<UIText>()->text = "a line long enough to wrap";
            } },
        { "lines reordered", [&] { line(0)->SetSiblingIndex(8); }, Color::Black(), scrolled },
        { "hidden line moved out", [&] { line(1)->SetParent(root, Keep::LocalPlacement); }, Color::Black(), scrolled },
        { "hidden line destroyed", [&] { line(0)->Destroy(); }, Color::Black(), scrolled },
        { "line added at the top",
            [&] {
                // A new child goes in last, so the index is set to 0 to bring it above the lines
                // in sight. The adding, the text and the move all fall between two frames and must
                // cost one draw.
                SceneObject& added = viewport->FindPath("Content")->AddChild("Added");
                added.AddComponent<UIText>().text = "Added\nline";
                added.SetSiblingIndex(0);
            },
            Color::Black(), scrolled },
        { "text running on from off the screen", [&] { runOn->text = "WWWWWWWWWWWWWWWWWWWWWWWW"; }, Color::Black(),
            overhanging },
        { "colour under the world",
            [&] {
                // No object in the scene changes here, so comparing the draws alone would not
                // notice it.
                platform->SetClearColor({ 0.1f, 0.1f, 0.3f, 1 });
            },
            Color { 0.1f, 0.1f, 0.3f, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The colour stays with the platform when the scene is cleared, so it is put back in case
        // an earlier case changed it.
        platform->SetClearColor(Color::Black());
        Build();
        if (c.setup)
            c.setup();
        // Lets the new scene and the setup be laid out and drawn before the counts are taken.
        RunFrames(2);
        const long drawn = Renderer::Replays();
        const long layouts = Canvas::DrawLayouts();
        RunFrames(2);
        ASSERT_EQ(Renderer::Replays(), drawn) << "a still frame was drawn";
        ASSERT_EQ(Canvas::DrawLayouts(), layouts) << "a still frame was laid out";
        const std::vector<uint8_t> before = platform->ReadPixels();

        c.change();
        RunFrames(1);
        // One frame after the change and exactly one draw: the change is neither put off to a
        // later frame nor drawn twice.
        EXPECT_EQ(Renderer::Replays(), drawn + 1);
        // Read now, since the full redraw below draws over the same device.
        const std::vector<uint8_t> after = platform->ReadPixels();
        // Taken after the change but before the full redraw, so that the last check sees the
        // layouts of the redraw apart from those of the change.
        const long laidOut = Canvas::DrawLayouts();
        EXPECT_NE(after, before) << "the change does not show";
        EXPECT_TRUE(after == FullRedraw(c.clear)) << "the frame differs from a full redraw";
        RunFrames(2);
        EXPECT_EQ(Renderer::Replays(), drawn + 1) << "the frame after the change was drawn again";
        // The full redraw invalidates every canvas, so each lays out once: with the main canvas
        // and the overlay, two more than before.
        EXPECT_EQ(Canvas::DrawLayouts(), laidOut + int(Canvas::Sorted().size()))
            << "frames after the change were laid out again (only the full redraw lays out)";
    }
}

// A text's input written anywhere makes every canvas look at its texts, but only the canvas
// whose text changed lays out; writes that change nothing, or that change a flag outside any
// layout, lay out none.
TEST_F(DamageTest, ALayoutInputChangedLaysOutOnlyTheCanvasThatHoldsIt)
{
    Build();
    RunFrames(2);
    // One more layout is allowed below, not two: the main canvas holds texts as well but finds
    // none of them changed.
    long layouts = Canvas::DrawLayouts();
    overlayText->text = "Changed on top";
    RunFrames(2);
    EXPECT_EQ(Canvas::DrawLayouts(), layouts + 1);

    layouts = Canvas::DrawLayouts();
    const uint64_t generation = LayoutInputs::Generation();
    // These three repeat what Build left, and the generation must not move.
    label->text = "Hello there";
    label->fontSize = 16;
    label->enabled = true;
    EXPECT_EQ(LayoutInputs::Generation(), generation) << "writing the values held is no change";
    // A sprite's flag belongs to no layout. The two writes to the text after it do change its
    // value, but before the next frame it is back to what was last laid out, so the canvas must
    // compare contents and not just go by the fact of a write.
    hero->enabled = false;
    label->text += "!";
    label->text = "Hello there";
    RunFrames(2);
    EXPECT_EQ(Canvas::DrawLayouts(), layouts);
}

TEST_F(DamageTest, WhatAnOpaqueDrawCoversIsLeftOutAndScreenshotsAreWrittenOnAStillScreen)
{
    Build();
    RunFrames(1);
    // The yellow square under the opaque cover, and the ground tiles under nothing opaque.
    EXPECT_EQ(Renderer::Shown().Hidden(), 1u);
    // Leaving the covered square out must not alter a single pixel.
    EXPECT_TRUE(platform->ReadPixels() == FullRedraw());

    // The loop lets go of the platform before reset destroys it, so that it does not keep a
    // dangling pointer.
    FrameLoop::SetPlatform(nullptr);
    platform.reset();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "norvash-damage-shots";
    // The folder's name is fixed, so pictures from an earlier run could be lying there and would
    // satisfy the checks below without anything being written.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    PlatformOptions options;
    options.headless = true;
    options.screenSize = kScreen;
    options.fixedStep = kStep;
    // Each picture is due at a time in seconds. With a fixed step the frames run below carry the
    // clock past the later of the two, whatever the speed of the machine.
    options.screenshots = { { 0.5, (folder / "a.png").string() }, { 1.0, (folder / "b.png").string() } };
    std::string error;
    platform = SdlPlatform::Create(options, error);
    ASSERT_TRUE(platform) << error;
    // The scene is built again so that its first frame is drawn on the new platform.
    Build();
    const long drawn = Renderer::Replays();
    RunFrames(40);
    // Only the first of the forty frames draws. Both pictures fall due on a still screen and must
    // be written from what is there, without causing another draw.
    EXPECT_EQ(Renderer::Replays(), drawn + 1);
    EXPECT_TRUE(std::filesystem::exists(folder / "a.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "b.png"));
    // A cheap sign that both files hold the same picture.
    EXPECT_EQ(std::filesystem::file_size(folder / "a.png"), std::filesystem::file_size(folder / "b.png"));
    std::filesystem::remove_all(folder);
}

// A chat of thousands of lines, each seen as it arrives: the lines scrolled away give their
// pixels back past the budget for texts out of sight, and a line scrolled back into view is
// rasterized again and drawn as a full redraw draws it.
TEST_F(DamageTest, ALongChatKeepsThePixelsOfWhatIsSeenAndAFewMore)
{
    // The budget is shared by the whole process, so it is saved here and put back at the end for
    // the tests that follow.
    const size_t budget = UIText::HiddenBudget();
    // 64 << 10 is 65536 bytes, small enough that the texts of 3000 lines go far beyond it.
    UIText::SetHiddenBudget(64 << 10);
    SceneObject& view = Box(*root, "Chat", { 20, 20, 300, 120 });
    view.AddComponent<RectMask>();
    SceneObject& content = view.AddChild("Content");
    Rect& c = content.GetRect();
    c.anchorMin = { 0, 1 };
    c.anchorMax = { 1, 1 };
    c.pivot = { 0, 1 };
    // The height starts at 0 and is then set by the size fitter from the lines, so the content
    // grows downward from its top edge as they arrive.
    c.sizeDelta = { 0, 0 };
    content.AddComponent<VerticalLayoutGroup>().childForceExpandHeight = false;
    content.AddComponent<ContentSizeFitter>().verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    auto& scroll = view.AddComponent<ScrollView>();
    scroll.content = Handle<SceneObject>(&content);
    scroll.viewport = Handle<SceneObject>(&view);
    constexpr int kLines = 3000;
    for (int i = 0; i < kLines; ++i) {
        auto& t = content.AddChild("Line").AddComponent<UIText>();
        t.text = "Player" + std::to_string(i % 5) + ": line " + std::to_string(i);
        t.fontSize = 14;
        // Scrolls to the end after every fourth line, at i = 3, 7 and so on up to 2999, which
        // makes 750 frames. Four lines fit within the view's height of 120, so each line is on
        // screen in at least one frame.
        if (i % 4 == 3) {
            scroll.SetNormalizedPosition({ 0, 0 });
            RunFrames(1);
        }
    }
    RunFrames(2);
    EXPECT_GE(UIText::RenderCount(), kLines) << "every line was seen once";
    // The budget limits only what is out of sight; texts on screen are kept on top of it.
    EXPECT_LE(UIText::HiddenBytes(), size_t(64) << 10);
    // The device copies are of the texts still held: far below one per line.
    EXPECT_LT(platform->Device().CopyBytes(), size_t(2) << 20);
    EXPECT_TRUE(platform->ReadPixels() == FullRedraw());

    const long renders = UIText::RenderCount();
    // Goes to the top, whose lines were seen first and have long been out of sight.
    scroll.SetNormalizedPosition({ 0, 1 });
    RunFrames(2);
    EXPECT_GT(UIText::RenderCount(), renders) << "the first lines were given back and rasterized again";
    EXPECT_TRUE(platform->ReadPixels() == FullRedraw());
    // Counted after the full redraw, so that any rendering it did is not blamed on the three still
    // frames.
    const long again = UIText::RenderCount();
    RunFrames(3);
    EXPECT_EQ(UIText::RenderCount(), again) << "lines in sight are kept";
    UIText::SetHiddenBudget(budget);
}

} // namespace
} // namespace norvash
