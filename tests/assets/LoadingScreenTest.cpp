/*
 * Steps game time and checks when the loading screen and the life bar appear, change and go. The
 * screen counts down in hide: Show sets it to 10 s and Loader::Get to 2 s, reaching the screen
 * through the static Loader::loadingScreen. The life bar takes its width from Set, which also
 * gives the object ten more seconds to live. Timed checks look shortly before and shortly after
 * the moment, because a change shows only once a frame has run.
 */
#include "assets/LoadingScreen.h"
#include "assets/AssetComponents.h"
#include "assets/LifeBar.h"
#include "assets/Loader.h"
#include "assets/SpritePlayerImage.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateReader.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UiComponents.h"
#include "tests/engine/http/nginx/NginxServer.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace norvash {
namespace {

class LoadingScreenTest : public test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        const char* resources = std::getenv("NORVASH_RESOURCES");
        // Fatal in SetUp, so the test body is skipped; TearDown still runs.
        ASSERT_TRUE(resources) << "the tests run with NORVASH_RESOURCES set to the built resources";
        Resources::SetRoot(resources);
        canvas = &Scene::CreateObject("canvas");
        SceneObject& node = canvas->AddChild("loading");
        screen = &node.AddComponent<LoadingScreen>();
        screen->fg = &node.AddChild("fg").AddComponent<SpritePlayerImage>();
        // Starts hidden, so a visible screen in a test is the work of Show.
        node.SetActive(false);
        Loader::loadingScreen = screen;
    }
    void TearDown() override
    {
        // The static reference must not outlast the scene that owns the screen.
        Loader::loadingScreen.Reset();
        EngineFixture::TearDown();
    }
    bool Shown() const { return screen->Object().ActiveSelf(); }

    SceneObject* canvas = nullptr;
    LoadingScreen* screen = nullptr;
};

TEST_F(LoadingScreenTest, ShowsABuiltInSheetForTenSeconds)
{
    screen->Show("Loading");
    ASSERT_TRUE(Shown());
    EXPECT_EQ(screen->hide, 10);
    ASSERT_TRUE(screen->fg->data);
    EXPECT_EQ(screen->fg->data->GetAnimations().front(), "Loading");
    EXPECT_TRUE(screen->fg->image->sprite) << "the first frame shows at once";
    // 9.9 s and then 0.2 s more put the two checks on either side of the 10 s.
    RunSeconds(9.9);
    EXPECT_TRUE(Shown());
    RunSeconds(0.2);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(screen->fg->data) << "hiding drops the sheet";
}

TEST_F(LoadingScreenTest, GoesTwoSecondsAfterTheLastAssetWasTaken)
{
    screen->Show("Loading");
    RunSeconds(1);
    // Even an asset that was never loaded counts. It comes 1 s after Show and cuts the remaining
    // time to 2 s, so the screen should go at 3 s; the checks are at 2.9 s and 3.1 s.
    Loader::Get("anything.png");
    RunSeconds(1.9);
    EXPECT_TRUE(Shown());
    RunSeconds(0.2);
    EXPECT_FALSE(Shown()) << "about 3 s after Show";

    Loader::Get("anything.png"); // while hidden: no effect until the next Show
    RunSeconds(3);
    EXPECT_FALSE(Shown());
    screen->Show("Disconnect");
    // Show replaces whatever was left of the countdown, so the Get made while hidden does not
    // shorten it.
    EXPECT_EQ(screen->hide, 10);
    EXPECT_TRUE(Shown());
}

TEST_F(LoadingScreenTest, StaysAboveNodesAddedLater)
{
    screen->Show("Loading");
    canvas->AddChild("window");
    // The screen moves behind its siblings during a frame, not at the moment a node is added: the
    // window drops from index 1 to 0 and the screen takes 1, drawn last.
    RunFrames(1);
    EXPECT_EQ(screen->Object().SiblingIndex(), 1);
    EXPECT_EQ(canvas->Child(0)->Name(), "window");
}

TEST_F(LoadingScreenTest, AMissingOrBrokenSheetLeavesTheScreenAsItWas)
{
    auto folder = test::NginxServer::MakeTempFolder("resources");
    // Two bytes are enough for the file to be found but not decoded, which is a different failure
    // from a missing one.
    std::ofstream(folder / "Broken.spr") << "xx";
    Resources::SetRoot(folder);
    for (const char* name : { "Nothing", "Broken", "../Loading" }) {
        // Neither 10 nor 2, so an unchanged 3 shows that the failed Show did not touch the
        // countdown.
        screen->hide = 3;
        screen->Show(name);
        EXPECT_FALSE(Shown()) << name;
        EXPECT_EQ(screen->hide, 3) << name;
        EXPECT_FALSE(screen->fg->data) << name;
    }
    EXPECT_TRUE(LoggedPrefix("error: Loading screen: no built-in sheet Nothing"));
    EXPECT_TRUE(LoggedPrefix("error: Loading screen: the built-in sheet Broken does not decode"));
    std::filesystem::remove_all(folder);
}

TEST_F(LoadingScreenTest, TemplatesBuildTheScreenAndCopiesKeepTheirOwnPlayer)
{
    // The reader finds component types by name, so both sets must be registered before the
    // template is read.
    RegisterAssetComponents();
    RegisterUiComponents();
    // References in a template are node paths: "fg" names the child, and "." the node that holds
    // the component.
    auto proto = TemplateReader::Read(R"({"name": "Loading", "components": [{"type": "LoadingScreen", "fg": "fg"}],
        "children": [{"name": "fg", "components": [{"type": "UIImage"}, {"type": "SpritePlayerImage", "image": "."}]}]})",
        "Loading.json");
    SceneObject& copy = Scene::Instantiate(*proto, canvas);
    auto* copied = copy.GetComponent<LoadingScreen>();
    ASSERT_TRUE(copied);
    ASSERT_TRUE(copied->fg);
    EXPECT_EQ(&copied->fg->Object(), copy.FindChild("fg")) << "the reference points into the copy";
    EXPECT_EQ(copied->fg->image.Get(), copy.FindChild("fg")->GetComponent<UIImage>());
    copied->Show("Loading");
    EXPECT_TRUE(copied->fg->image->sprite);
}

// The bar object destroys itself, after which the raw pointers bar and life are no longer valid.
// Tests that let it go look at the handle, which turns false.
class LifeBarTest : public test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        SceneObject& object = Scene::CreateObject("life");
        bar = &object.AddChild("bar");
        // The width at this moment is the full one, and Set scales from it.
        bar->GetRect().sizeDelta = { 64, 6 };
        life = &object.AddComponent<LifeBar>();
        life->bar = bar;
        handle = &object;
    }
    SceneObject* bar = nullptr;
    LifeBar* life = nullptr;
    Handle<SceneObject> handle;
};

TEST_F(LifeBarTest, WidthFollowsTheValueAndTheHeightStays)
{
    // The value is a percentage of the full 64: 50 gives 32 and 7 gives 4.48, not rounded to whole
    // pixels. Going back up from 0 to 100 shows that the full width is remembered and not taken
    // from the current one.
    for (auto [value, width] : { std::pair { 50, 32.0f }, { 0, 0.0f }, { 100, 64.0f }, { 7, 4.48f } }) {
        life->Set(value);
        EXPECT_FLOAT_EQ(bar->GetRect().sizeDelta.x, width) << value;
        EXPECT_EQ(bar->GetRect().sizeDelta.y, 6) << value;
    }
}

TEST_F(LifeBarTest, GoesTenSecondsAfterTheLastSet)
{
    life->Set(80);
    RunSeconds(5);
    // Restarts the ten seconds at 5 s, so the bar should go at 15 s; the checks are at 14.9 s and
    // 15.1 s. Counted from the first Set it would be gone at 10 s.
    life->Set(70);
    RunSeconds(9.9);
    EXPECT_TRUE(handle);
    RunSeconds(0.2);
    EXPECT_FALSE(handle);
}

TEST_F(LifeBarTest, ABarNeverSetGoesAtItsFirstFrame)
{
    // The time left starts out used up, so an owner has to call Set before the next frame to keep
    // the bar.
    RunFrames(1);
    EXPECT_FALSE(handle);
}

} // namespace
} // namespace norvash
