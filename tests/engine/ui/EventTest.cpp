/*
 * Drives pointer input through the event system and checks which objects are hit and which handler
 * calls follow, in what order. Images are built on the fixture's canvas, and a handler component
 * appends its object's name and the event to one shared log, which is then compared whole with the
 * expected sequence. Stacking and clipping are checked by raycast alone, without handlers. The
 * pointer's position carries over from one step to the next, so the order of steps within a test
 * decides which enter and exit events appear.
 */
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/UIText.h"
#include "tests/engine/ui/UiFixture.h"

namespace norvash {
namespace {

using test::UiFixture;

class Recorder : public Component, public PointerHandler {
public:
    // Borrowed from the fixture and dereferenced unchecked, so it must be set before the first
    // pointer event arrives.
    std::vector<std::string>* log = nullptr;
    void OnPointerDown(const PointerEvent&) override { log->push_back(Object().Name() + ".down"); }
    void OnPointerUp(const PointerEvent&) override { log->push_back(Object().Name() + ".up"); }
    void OnPointerClick(const PointerEvent&) override { log->push_back(Object().Name() + ".click"); }
    void OnPointerEnter(const PointerEvent&) override { log->push_back(Object().Name() + ".enter"); }
    void OnPointerExit(const PointerEvent&) override { log->push_back(Object().Name() + ".exit"); }
};

class EventTest : public UiFixture {
protected:
    SceneObject& Image(SceneObject& parent, const std::string& name, RectF r)
    {
        SceneObject& o = Box(parent, name, r);
        o.AddComponent<UIImage>();
        return o;
    }
    Recorder& Record(SceneObject& o)
    {
        auto& r = o.AddComponent<Recorder>();
        r.log = &log;
        return r;
    }
    // Keeps the raycast's own order, so comparing the result checks the stacking as well as which
    // objects were hit.
    std::vector<std::string> Names(Vec2 at)
    {
        std::vector<std::string> names;
        for (const auto& hit : EventSystem::RaycastAll(at))
            names.push_back(hit.object->Name());
        return names;
    }
    std::vector<std::string> log;
};

TEST_F(EventTest, RaycastFindsTargetsTopmostFirstSkippingHiddenAndClipped)
{
    Image(*root, "Back", { 0, 0, 200, 200 });
    SceneObject& front = Image(*root, "Front", { 50, 50, 100, 100 });
    Image(front, "Child", { 0, 0, 20, 20 });
    // This image and the next two cover {60, 60} as well and are added after Front, so each would
    // show up in the first expectation if its own way of being switched off were ignored.
    Image(*root, "NoTarget", { 0, 0, 200, 200 }).GetComponent<UIImage>()->raycastTarget = false;
    Image(*root, "Disabled", { 0, 0, 200, 200 }).GetComponent<UIImage>()->enabled = false;
    Image(*root, "Inactive", { 0, 0, 200, 200 }).SetActive(false);
    SceneObject& viewport = Image(*root, "Viewport", { 300, 0, 50, 50 });
    viewport.AddComponent<RectMask>();
    // Spans x 260 to 340 on the canvas while the mask spans 300 to 350: x 320 lies in both, x 280
    // only in the image.
    Image(viewport, "Clipped", { -40, 0, 80, 50 });

    EXPECT_EQ(Names({ 60, 60 }), (std::vector<std::string> { "Child", "Front", "Back" }));
    EXPECT_EQ(Names({ 10, 10 }), (std::vector<std::string> { "Back" }));
    EXPECT_EQ(Names({ 320, 10 }), (std::vector<std::string> { "Clipped", "Viewport" }));
    EXPECT_EQ(Names({ 280, 10 }), std::vector<std::string> {}); // Outside the mask.

    // A later canvas of a higher sort order lies above.
    SceneObject& overlay = Scene::CreateObject("Overlay");
    auto& top = overlay.AddComponent<Canvas>();
    top.sortOrder = 5;
    top.SetScreenSize(kScreen);
    Image(overlay, "Popup", { 0, 0, 20, 20 });
    EXPECT_EQ(EventSystem::Raycast({ 10, 10 })->Name(), "Popup");
}

TEST_F(EventTest, ClickNeedsTheReleaseOverThePressedHandler)
{
    SceneObject& button = Image(*root, "Button", { 0, 0, 100, 50 });
    Record(button);
    Image(button, "Label", { 10, 10, 30, 30 }); // No handler: its events go up to the button.
    Image(*root, "Other", { 200, 0, 100, 50 });

    Click({ 20, 20 });
    EXPECT_EQ(log, (std::vector<std::string> { "Button.enter", "Button.down", "Button.up", "Button.click" }));
    EXPECT_TRUE(EventSystem::IsPointerOverUi());

    log.clear();
    // The pointer still rests on the button after the click, so the press logs no second enter.
    // The release at x 250 is over Other, yet the up goes to Button, which took the press, and no
    // click follows.
    Frame([&] { Pointer(InputEvent::Kind::PointerDown, { 20, 20 }); });
    Frame([&] { Pointer(InputEvent::Kind::PointerMove, { 250, 20 }); });
    Frame([&] { Pointer(InputEvent::Kind::PointerUp, { 250, 20 }); });
    EXPECT_EQ(log, (std::vector<std::string> { "Button.down", "Button.exit", "Button.up" }));

    log.clear();
    Frame([&] { Pointer(InputEvent::Kind::PointerMove, { 350, 200 }); });
    EXPECT_FALSE(EventSystem::IsPointerOverUi());
    Frame([&] { Pointer(InputEvent::Kind::PointerMove, { 30, 30 }); });
    EXPECT_EQ(log, (std::vector<std::string> { "Button.enter" }));
}

TEST_F(EventTest, HandlerDestroyedByItsOwnEventIsSafe)
{
    SceneObject& button = Image(*root, "Button", { 0, 0, 100, 50 });
    struct SelfDestruct : Component, PointerHandler {
        // The object goes away while its down is being delivered, so the release that Click still
        // sends finds the pressed handler destroyed.
        void OnPointerDown(const PointerEvent&) override { Object().Destroy(); }
    };
    button.AddComponent<SelfDestruct>();
    Click({ 20, 20 });
    Frame();
    EXPECT_EQ(root->ChildCount(), 0u);
    EXPECT_FALSE(EventSystem::IsPointerOverUi());
}

} // namespace
} // namespace norvash
