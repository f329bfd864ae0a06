/*
 * Pins down how the world camera answers the server and the pointer. The first tests feed it
 * positions, the next ones press, hold, drag and release and look at which messages leave and
 * when, and the last ones cover selection, highlight and the pick itself. Messages leave some
 * frames after their cause, so tests call Drain before they count what is in sent. Times are in
 * frames of 1/30 s, and one world unit is 16 pixels on screen.
 */
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIImage.h"
#include "tests/world/camera/CameraFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace norvash {
namespace {

using test::CameraFixture;
using Message = CameraFixture::Message;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The id a click carries when nothing is selected: all 32 bits set, so it differs from the 0 that
// Message starts with.
constexpr uint32_t kNone = 4294967295u;

class WorldCameraTest : public CameraFixture {
protected:
    // Hands a setCamera payload straight to the camera, outside any frame.
    static void SetCamera(float x, float y)
    {
        OutPacket out(PacketType::setCamera);
        out.GetWriter().WriteFloat(x);
        out.GetWriter().WriteFloat(y);
        // Copies just the written length of the buffer. The packet reads through a span, so the
        // vector has to live until Set returns.
        std::vector<uint8_t> bytes(
            out.GetBuffer().begin(), out.GetBuffer().begin() + static_cast<long>(out.GetLength()));
        InPacket in { std::span<const uint8_t>(bytes) };
        Cam().Set(in);
    }

    std::vector<Message> OfType(uint8_t type) const
    {
        std::vector<Message> out;
        for (const Message& m : sent)
            if (m.type == type)
                out.push_back(m);
        return out;
    }

    // An 8 x 8 texel sprite (2 x 2 world units) centred on the point.
    WorldObject& Square(uint32_t id, Vec2 at, int order)
    {
        return AddObject(id, at, order, TextureOf(8, 8), { 0, 0, 8, 8 });
    }

    static float Alpha(const WorldObject& o) { return o.renderer->color.a; }
};

// setCamera

TEST_F(WorldCameraTest, TheCameraStartsAtItsDistanceAndTakesTheServersPosition)
{
    EXPECT_EQ(CameraPosition(), (Vec3 { 0, 0, WorldCamera::DIST }));

    // Through the real link.
    OutPacket p(PacketType::setCamera);
    p.GetWriter().WriteFloat(3.5f);
    p.GetWriter().WriteFloat(-2.0f);
    peer->Send(std::move(p));
    // The packet travels over the connection, so unlike with SetCamera the result can be checked
    // only after frames have run.
    Steps(2);
    EXPECT_EQ(CameraPosition(), (Vec3 { 3.5f, -2.0f, -10 }));
    EXPECT_EQ(Cam().animTime, 0);
    EXPECT_TRUE(sent.empty()) << "a position from the server is not reported back";
}

TEST_F(WorldCameraTest, NotANumberStartsTheSpiralNearTheOriginAndAPositionDoesNotStopIt)
{
    SetCamera(50, 50);
    SetCamera(kNaN, 50);
    // The message sets the parameter to its starting value at once but leaves the camera at (50,
    // 50) until the next frame.
    EXPECT_EQ(Cam().animTime, 0.01f);
    EXPECT_EQ(CameraPosition(), (Vec3 { 50, 50, -10 })) << "the drift's first step places the camera, not the message";

    // One frame adds a tenth of its 1/30 s, so t goes from 0.01 to 0.01333. The camera then stands
    // at (t cos t, t sin t), which is about (0.01333, 0.00018).
    Step();
    Vec3 at = CameraPosition();
    EXPECT_NEAR(at.x, 0.01333f, 1e-4f) << "near the origin, not near the last position";
    EXPECT_NEAR(at.y, 0.0002f, 1e-4f);
    EXPECT_EQ(at.z, -10);

    // The position holds until the next frame, when the running spiral places the camera again.
    SetCamera(3.5f, -2.0f);
    EXPECT_EQ(CameraPosition(), (Vec3 { 3.5f, -2.0f, -10 }));
    EXPECT_GT(Cam().animTime, 0.01f) << "the drift runs on";
    // After 10 s in all the parameter has grown by 1.
    Steps(299);
    // The expected point is worked out from the camera's own t, so rounding gathered over 300
    // additions does not count against the position. At t = 1.01 it is about (0.537, 0.855).
    const float t = Cam().animTime;
    EXPECT_NEAR(t, 1.01f, 1e-3f);
    at = CameraPosition();
    EXPECT_NEAR(at.x, t * std::cos(t), 1e-4f);
    EXPECT_NEAR(at.y, t * std::sin(t), 1e-4f);

    // A press outside the UI stops it.
    Tap(ScreenAt({ 0, 1 }));
    EXPECT_EQ(Cam().animTime, 0);
    const Vec3 stopped = CameraPosition();
    Steps(5);
    EXPECT_EQ(CameraPosition(), stopped);
}

TEST_F(WorldCameraTest, APositionThatIsNotFiniteIsIgnored)
{
    struct Case {
        float x, y;
    };
    // A NaN x is left out of the list because it starts the drift. Each pair has one good
    // coordinate, which shows that a bad message is dropped whole: after (1, infinity) x is still
    // 2, not 1.
    for (Case c : { Case { kInf, 1 }, Case { -kInf, 1 }, Case { 1, kNaN }, Case { 1, kInf }, Case { 1, -kInf } }) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // Puts the camera at a known place first; the log is cleared afterwards so that the error
        // found below belongs to the bad pair.
        SetCamera(2, 3);
        logLines.clear();
        SetCamera(c.x, c.y);
        EXPECT_EQ(CameraPosition(), (Vec3 { 2, 3, -10 }));
        EXPECT_EQ(Cam().animTime, 0);
        EXPECT_TRUE(LoggedPrefix("error: Bad camera position "));
    }
    // A NaN x asks for the drift whatever y is.
    SetCamera(kNaN, kInf);
    EXPECT_EQ(Cam().animTime, 0.01f);
}

// Press, hold and release

TEST_F(WorldCameraTest, AShortStillPressSendsExactlyOneClickAtTheReleasePoint)
{
    const Vec2 at = ScreenAt({ 1.25f, 0.5f });
    Down(at);
    // Three held frames are about 0.1 s, well short of the first report at 0.25 s, so the click is
    // the one message expected.
    Steps(3);
    Up(at);
    Drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, PacketType::click);
    EXPECT_FALSE(sent[0].isLong);
    EXPECT_EQ(sent[0].id, kNone) << "no selection was ever made";
    EXPECT_NEAR(sent[0].x, 1.25f, 1e-4f);
    EXPECT_NEAR(sent[0].y, 0.5f, 1e-4f);
    EXPECT_EQ(Cam().dragTime, 0);
    EXPECT_TRUE(LoggedPrefix("Click False  1.25")) << "no selection: an empty name";
}

TEST_F(WorldCameraTest, AStillHoldReportsEveryQuarterSecondThenOneLongPressThenOneReportAtRelease)
{
    SetCamera(4, 6);
    // One unit to the right of the camera, so that the two kinds of message can be told apart:
    // reports carry the camera's x of 4, clicks the pointer's x of 5.
    const Vec2 at = ScreenAt({ 5, 6 });
    Down(at);
    const int pressed = frameNo;
    // Two seconds, twice the time a long press needs, so that anything sent after it would show up
    // in held.
    Steps(60);
    std::vector<Message> held = sent;
    Up(at);
    Drain();

    // While held: reports 8 frames apart (0.25 s at 30 frames a second), and at 1 s the long
    // press, after which nothing more leaves until the release.
    ASSERT_EQ(held.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(held[i].type, PacketType::setCamera);
        EXPECT_EQ(held[i].x, 4);
        EXPECT_EQ(held[i].y, 6) << "the camera follows a still pointer by nothing";
    }
    // A quarter second is 7.5 frames, and the report leaves on the first whole frame past it, the
    // eighth. Three reports fit before the long press at frame 30; a fourth would have been due at
    // 32.
    EXPECT_EQ(held[1].frame - held[0].frame, 8);
    EXPECT_EQ(held[2].frame - held[1].frame, 8);
    EXPECT_LE(held[0].frame - pressed, 9);
    EXPECT_EQ(held[3].type, PacketType::click);
    EXPECT_TRUE(held[3].isLong);
    EXPECT_NEAR(held[3].frame - pressed, 30, 1) << "the long press leaves while the button is down";
    EXPECT_NEAR(held[3].x, 5, 1e-4f);
    EXPECT_TRUE(LoggedPrefix("Click True "));

    // The long press has already used up this press, so the release adds no second click.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[4].type, PacketType::setCamera) << "the release after a long press reports the camera";
    EXPECT_EQ(sent[4].x, 4);
}

TEST_F(WorldCameraTest, TheDragThresholdIsOneHundredthOfTheSmallerScreenSide)
{
    struct Case {
        Vec2 screen;
        float travel;
        bool drag;
    };
    const Case cases[] = {
        { { 1080, 1920 }, 10.8f, false },
        { { 1080, 1920 }, 10.81f, true },
        { { 1920, 1080 }, 10.81f, true },
        { { 500, 2000 }, 5, false },
        { { 500, 2000 }, 5.01f, true },
    };
    for (const Case& c : cases) {
        Screen::SetSize(c.screen);
        // Sets the travel directly, so the limit is tested without pointer events. Travel has to
        // exceed the limit: on a 1080 pixel side 10.8 is still no drag and 10.81 is one.
        Cam().dragMagnitude = c.travel;
        EXPECT_EQ(Cam().IsDrag(), c.drag) << c.screen.x << " x " << c.screen.y << ", " << c.travel;
    }
    // The screen size is static state, so it is put back for whatever runs next.
    Screen::SetSize({ 1080, 1920 });
}

TEST_F(WorldCameraTest, TravelWithinTheThresholdIsAClickAndBeyondItADrag)
{
    struct Case {
        float travel;
        bool click;
    };
    // The two travels lie on either side of the 10.8 pixel limit.
    for (Case c : { Case { 10, true }, Case { 11, false } }) {
        SCOPED_TRACE(c.travel);
        sent.clear();
        const Vec2 from = ScreenAt({ 0, 2 });
        const Vec2 to { from.x + c.travel, from.y };
        // Taken before the press, because the camera moves with the pointer afterwards. Calc wants
        // y from the bottom, hence the flip.
        const Vec3 world = WorldCamera::Calc({ from.x, Screen::Size().y - from.y });
        Down(from);
        MoveTo(to);
        Up(to);
        Drain();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].type, c.click ? PacketType::click : PacketType::setCamera);
        // The world point that was under the pointer at the press is under it still.
        const Vec3 under = WorldCamera::Calc({ to.x, Screen::Size().y - to.y });
        // Holds for the click too: travel below the limit already moves the camera, here by 10 /
        // 16 = 0.625 units. The limit decides which message is sent, not whether the camera
        // follows.
        EXPECT_NEAR(under.x, world.x, 1e-4f);
        EXPECT_NEAR(under.y, world.y, 1e-4f);
        if (!c.click) {
            EXPECT_EQ(sent[0].x, CameraPosition().x);
            EXPECT_EQ(sent[0].y, CameraPosition().y);
        }
    }
}

TEST_F(WorldCameraTest, AMovingHoldReportsAtMostEveryQuarterSecondAndNeverLongPresses)
{
    Vec2 at = ScreenAt({ 0, 0 });
    Down(at);
    // 45 frames of 2 pixels each. The travel passes the drag limit at the sixth move (12 pixels),
    // long before the full second at which a still hold would turn into a long press.
    for (int i = 0; i < 45; ++i) {
        at.x -= 2;
        MoveTo(at);
    }
    std::vector<Message> held = sent;
    Up(at);
    Drain();
    // Reports every 8 frames give 5 in 45 frames, with the sixth not due until frame 48.
    ASSERT_EQ(held.size(), 5u);
    for (size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i].type, PacketType::setCamera);
        if (i > 0) {
            EXPECT_GE(held[i].frame - held[i - 1].frame, 8);
        }
    }
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[5].type, PacketType::setCamera) << "a drag ends with a report instead of a click";
    // 90 pixels to the left at 16 pixels a world unit moved the camera 5.625 units to the right.
    EXPECT_NEAR(CameraPosition().x, 5.625f, 1e-3f);
    EXPECT_EQ(sent[5].x, CameraPosition().x);
    EXPECT_EQ(CameraPosition().z, -10);
}

TEST_F(WorldCameraTest, APressOnTheUiNeitherPicksNorFollowsAndItsReleaseReports)
{
    // Lies in the middle of the view, right behind the panel, so a press that got through the UI
    // would select and fade it.
    WorldObject& under = Square(3, { 0, 0 }, 1);
    SceneObject& panel = CanvasObject().AddChild("Panel");
    Rect& rect = panel.GetRect();
    rect.anchorMin = rect.anchorMax = { 0.5f, 0.5f };
    rect.sizeDelta = { 200, 200 };
    panel.AddComponent<UIImage>();
    const Vec2 at = CentreOf(panel);

    Down(at);
    EXPECT_TRUE(WorldCamera::IsPointerOverUIObject());
    MoveTo({ at.x + 50, at.y });
    // More than a second, long enough for both the quarter-second reports and the long press if
    // the camera were following.
    Steps(40);
    EXPECT_TRUE(sent.empty()) << "no reports and no long press while the UI has the pointer";
    EXPECT_EQ(CameraPosition(), (Vec3 { 0, 0, -10 }));
    EXPECT_EQ(Cam().GetSelection(), nullptr);
    EXPECT_EQ(Alpha(under), 1);
    // Although the press was never followed, its release still sends the camera's position, and no
    // click.
    Up({ at.x + 50, at.y });
    Drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, PacketType::setCamera);

    // The same point without the panel is the world's.
    panel.SetActive(false);
    EXPECT_FALSE(WorldCamera::IsPointerOverUIObject());
}

// Selection

TEST_F(WorldCameraTest, ThePickedObjectIsHighlightedWhileHeldAndKeptAcrossAnEmptyPress)
{
    // Covers x from -1 to 1 and y from 3 to 5, so (0.5, 4) hits it and (5, 4) below is empty
    // ground.
    WorldObject& a = Square(7, { 0, 4 }, 1);
    Down(ScreenAt({ 0.5f, 4 }));
    EXPECT_EQ(Cam().GetSelection(), &a);
    EXPECT_EQ(Alpha(a), WorldCamera::kHighlightAlpha);
    Step();
    Up(ScreenAt({ 0.5f, 4 }));
    EXPECT_EQ(Alpha(a), 1);

    // Empty ground: the selection stays, and so does the alpha the server gave it since.
    a.renderer->color.a = 0.5f;
    Tap(ScreenAt({ 5, 4 }));
    EXPECT_EQ(Cam().GetSelection(), &a);
    EXPECT_EQ(Alpha(a), 0.5f) << "a release undoes only its own highlight";
    Drain();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, 7u);
    EXPECT_EQ(sent[1].id, 7u) << "the earlier selection is reported";
    EXPECT_TRUE(LoggedPrefix("Click False obj7 "));
}

TEST_F(WorldCameraTest, AReleaseRestoresTheAlphaBeforeTheHighlightAndSkipsAnObjectThatIsGone)
{
    // An alpha the server set stays through a press; one it sets while the button is down stays too.
    WorldObject& a = Square(7, { 0, 4 }, 1);
    // The overlay's renderer starts at an alpha of its own, so the test can see that the highlight
    // covers both renderers and that each gets back its own value.
    SpritePlayerRenderer& overlay = a.Object().AddChild("overlay").AddComponent<SpritePlayerRenderer>();
    auto& overRenderer = overlay.Object().AddComponent<SpriteRenderer>();
    overlay.renderer = Handle<SpriteRenderer>(&overRenderer);
    overRenderer.color.a = 0.3f;
    a.overlay = Handle<SpritePlayerRenderer>(&overlay);
    // Above the 0.99 the pick asks for, yet not 1, so that restoring can be told from resetting to
    // 1.
    a.renderer->color.a = 0.995f;
    Down(ScreenAt({ 0, 4 }));
    ASSERT_EQ(Cam().GetSelection(), &a);
    EXPECT_EQ(Alpha(a), 0.75f);
    EXPECT_EQ(overRenderer.color.a, 0.75f);
    Up(ScreenAt({ 0, 4 }));
    EXPECT_EQ(Alpha(a), 0.995f);
    EXPECT_EQ(overRenderer.color.a, 0.3f);

    Down(ScreenAt({ 0, 4 }));
    // Each renderer is judged by itself at the release: this one no longer has the highlight's
    // 0.75 and keeps 0.4, while the overlay still has it and returns to 0.3.
    a.renderer->color.a = 0.4f;
    Up(ScreenAt({ 0, 4 }));
    EXPECT_EQ(Alpha(a), 0.4f) << "the server's alpha of the hold stays";
    EXPECT_EQ(overRenderer.color.a, 0.3f);

    // Removed while held: the release leaves it alone and the click reports no object.
    a.renderer->color.a = 1;
    // The clicks of the two presses above have to arrive before sent is cleared, or they would be
    // counted with the third.
    Drain();
    sent.clear();
    Down(ScreenAt({ 0, 4 }));
    // The selection must not outlive the object. The reference a is not used past this point.
    a.Object().Destroy();
    Up(ScreenAt({ 0, 4 }));
    Drain();
    EXPECT_EQ(Cam().GetSelection(), nullptr);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, kNone);
}

TEST_F(WorldCameraTest, APressAndReleaseInOneFrameIsAClick)
{
    WorldObject& a = Square(7, { 0, 4 }, 1);
    const Vec2 at = ScreenAt({ 0, 4 });
    // Press and release are both handled in one frame, so the camera never sees a frame with the
    // button held; the click must still leave and nothing of the press may remain.
    Step([&] {
        input.QueuePointer(InputEvent::Kind::PointerMove, at);
        input.QueuePointer(InputEvent::Kind::PointerDown, at);
        input.QueuePointer(InputEvent::Kind::PointerUp, at);
    });
    EXPECT_EQ(Cam().dragTime, 0) << "not left following";
    EXPECT_EQ(Alpha(a), 1) << "not left highlighted";
    Drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, PacketType::click);
    EXPECT_FALSE(sent[0].isLong);
    EXPECT_EQ(sent[0].id, 7u);

    // Up and down again within one frame: the first press's click, then a new press.
    sent.clear();
    // Empty ground, so the highlight seen after the next frame can come only from the second
    // press, which is on the object.
    Down(ScreenAt({ 5, 4 }));
    Step([&] {
        input.QueuePointer(InputEvent::Kind::PointerUp, at);
        input.QueuePointer(InputEvent::Kind::PointerDown, at);
    });
    EXPECT_GT(Cam().dragTime, 0) << "the second press is followed";
    EXPECT_EQ(Alpha(a), 0.75f);
    Up(at);
    Drain();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].type, PacketType::click);
    EXPECT_EQ(sent[1].type, PacketType::click);
    EXPECT_EQ(Alpha(a), 1);
}

// The pick

TEST_F(WorldCameraTest, ThePickTakesTheGreatestOrderWhoseTexelUnderThePointIsOpaque)
{
    // The pick considers renderers drawn with the material it is given; AddObject uses this same
    // one.
    const Material* pickable = Main::instance->defaultMaterial;
    // Lower: 5, opaque. Upper: 10, its left half transparent. Both 2 x 2 units around (0, 0).
    auto halfClear = TextureOf(8, 8, [](int x, int) { return x < 4; });
    struct Case {
        const char* name;
        std::function<void(SpriteRenderer& lower, SpriteRenderer& upper)> change;
        Vec2 point;
        uint32_t expected; // 0: nothing
    };
    // At 4 texels a unit a point's x becomes texel (x + 1) * 4: 0.5 falls on texel 6, which is
    // opaque in the upper sprite, and -0.5 on texel 2, which is clear. The left edge gives texel 0
    // and is inside, the right edge gives 8 and is outside.
    const Case cases[] = {
        { "upper where opaque", {}, { 0.5f, 0 }, 2 },
        { "lower through a transparent texel", {}, { -0.5f, 0 }, 1 },
        { "outside both", {}, { 1.01f, 0 }, 0 },
        { "right edge is outside", {}, { 1.0f, 0 }, 0 },
        { "left edge is inside", {}, { -1.0f, 0 }, 1 },
        { "mirrored upper", [](auto&, auto& u) { u.flipX = true; }, { -0.5f, 0 }, 2 },
        { "mirrored upper, other side", [](auto&, auto& u) { u.flipX = true; }, { 0.5f, 0 }, 1 },
        { "equal orders: the first listed", [](auto&, auto& u) { u.sortingOrder = 5; }, { 0.5f, 0 }, 1 },
        { "order 32767 never", [](auto&, auto& u) { u.sortingOrder = 32767; }, { 0.5f, 0 }, 1 },
        { "order 32767 alone never", [](auto& l, auto& u) { l.sortingOrder = u.sortingOrder = 32767; }, { 0.5f, 0 },
            0 },
        { "the lowest order",
            [](auto& l, auto& u) {
                // The lowest order still has to beat finding nothing. The upper object is opaque
                // at this point and would win with its order of 10 if disabled renderers counted.
                l.sortingOrder = -32767;
                u.enabled = false;
            },
            { 0.5f, 0 }, 1 },
        { "alpha 0.98 never", [](auto&, auto& u) { u.color.a = 0.98f; }, { 0.5f, 0 }, 1 },
        { "alpha 0.99 is picked", [](auto&, auto& u) { u.color.a = 0.99f; }, { 0.5f, 0 }, 2 },
        { "a faded material never", [](auto&, auto& u) { u.material = Material::FadeBilinear(); }, { 0.5f, 0 }, 1 },
        { "a hidden object never", [](auto&, auto& u) { u.Object().SetActive(false); }, { 0.5f, 0 }, 1 },
        { "moved",
            [](auto&, auto& u) {
                // The point is half a unit right of and above the new position, which is texel (6,
                // 6).
                u.Object().transform.localPosition = { 3, 1, 0 };
            },
            { 3.5f, 1.5f }, 2 },
        { "the object's scale is not taken into account",
            [](auto&, auto& u) {
                // With the scale applied the sprites would reach 4 units to each side and the
                // point would hit; without it they end at 1.
                u.Object().transform.localScale = { 4, 4, 4 };
            },
            { 1.5f, 0 }, 0 },
        { "pixels per unit", [](auto&, auto& u) { u.sprite.pixelsPerUnit = 1; }, { 3.5f, 3.5f }, 2 },
        { "pivot at the bottom left",
            [](auto&, auto& u) {
                // The sprite now covers 0 to 2 on both axes, so 1.5 is texel 6. Around its centre
                // it would have ended at 1.
                u.sprite.pivot = { 0, 0 };
            },
            { 1.5f, 1.5f }, 2 },
        { "pivot at the bottom left, left of it",
            [](auto&, auto& u) {
                u.sprite.pivot = { 0, 0 };
            },
            { -0.1f, 0.5f }, 1 },
        { "a rectangle inside the texture",
            [](auto&, auto& u) {
                // Four texels make the sprite one unit wide, from -0.5 to 0.5. At -0.4 the point
                // is 0.4 texels into the rectangle, which is texel 4 of the texture and opaque;
                // without the rectangle's offset it would be texel 0 and clear.
                u.sprite.rect = { 4, 0, 4, 8 };
            },
            { -0.4f, 0 }, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created first, which is what decides the case of equal orders.
        WorldObject& lower = Square(1, { 0, 0 }, 5);
        WorldObject& upper = AddObject(2, { 0, 0 }, 10, halfClear, { 0, 0, 8, 8 });
        if (c.change)
            c.change(*lower.renderer, *upper.renderer);
        WorldObject* found = WorldCamera::Pick({ c.point.x, c.point.y, 0 }, pickable);
        EXPECT_EQ(found ? found->id : 0u, c.expected);
        lower.Object().Destroy();
        upper.Object().Destroy();
        // A frame runs after the removal so that the pair does not reach the next case, which
        // places ids 1 and 2 at the same spot again.
        RunFrames(1);
    }
}

TEST_F(WorldCameraTest, ThePickReadsTexelAlphaAgainstOneHalf)
{
    // 127 / 255 is about 0.498 and 128 / 255 about 0.502, the two byte values nearest to one half.
    for (auto [alpha, picked] : { std::pair { 127, false }, std::pair { 128, true } }) {
        std::vector<uint8_t> rgba { 255, 255, 255, static_cast<uint8_t>(alpha) };
        WorldObject& o = AddObject(1, { 0, 0 }, 0, Texture::FromPixels(1, 1, rgba), { 0, 0, 1, 1 }, { 0.5f, 0.5f }, 1);
        EXPECT_EQ(WorldCamera::Pick({ 0, 0, 0 }, Main::instance->defaultMaterial) == &o, picked) << alpha;
        o.Object().Destroy();
        RunFrames(1);
    }
}

TEST_F(WorldCameraTest, APartPicksItsWorldObjectAndRenderersOfNoObjectOrNoSpriteAreSkipped)
{
    const Material* pickable = Main::instance->defaultMaterial;
    WorldObject& owner = Square(4, { 0, 0 }, 1);
    // An overlay on a child object, drawn above the object and larger than it.
    SceneObject& part = owner.Object().AddChild("overlay");
    auto& overlay = part.AddComponent<SpriteRenderer>();
    overlay.sprite = Sprite { TextureOf(16, 16), { 0, 0, 16, 16 }, { 0.5f, 0.5f }, 4 };
    overlay.sortingOrder = 2;
    overlay.material = pickable;
    // The owner's own sprite ends at x = 1 and the overlay reaches 2, so at 1.5 the hit can come
    // only through the child.
    EXPECT_EQ(WorldCamera::Pick({ 1.5f, 0, 0 }, pickable), &owner) << "the overlay's owner";

    // Above both: a renderer that belongs to no world object, and a world object with no sprite.
    SceneObject& loose = Scene::CreateObject("loose");
    auto& looseRenderer = loose.AddComponent<SpriteRenderer>();
    looseRenderer.sprite = overlay.sprite;
    looseRenderer.sortingOrder = 50;
    looseRenderer.material = pickable;
    WorldObject& empty = Square(9, { 0, 0 }, 60);
    // Its order of 60 puts it ahead of everything else. The pick logs the object's id and goes on
    // to the next candidate instead of giving up.
    empty.renderer->sprite = Sprite {};
    logLines.clear();
    EXPECT_EQ(WorldCamera::Pick({ 1.5f, 0, 0 }, pickable), &owner);
    EXPECT_TRUE(Logged("error: Null sprite in 9"));
    EXPECT_EQ(logLines.size(), 1u) << "the renderer of no object is skipped silently";
    logLines.clear();
}

TEST_F(WorldCameraTest, APressPicksTheObjectUnderThePointerAndTheClickCarriesItsId)
{
    // Covers x from -4 to -2. Object 22 covers -3 to -1 above it, but is opaque only up to -2.
    Square(21, { -3, 5 }, 1);
    AddObject(22, { -2, 5 }, 2, TextureOf(8, 8, [](int x, int) { return x >= 4; }), { 0, 0, 8, 8 });
    // Away from the origin, so both the pick and the reported point have to take the camera's
    // position into account.
    SetCamera(-2, 5);
    Tap(ScreenAt({ -2.5f, 5 }));
    // Object 22 is clear here and 21 has ended at -2, so the press finds nothing.
    Tap(ScreenAt({ -1.5f, 5 }));
    Drain();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, 22u);
    EXPECT_EQ(sent[1].id, 22u) << "nothing under the second press: the selection stays";
    // Left of object 22, which starts at -3, so the lower object is picked and replaces the
    // selection.
    Tap(ScreenAt({ -3.5f, 5 }));
    Drain();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].id, 21u);
    EXPECT_NEAR(sent[2].x, -3.5f, 1e-4f);
    EXPECT_NEAR(sent[2].y, 5, 1e-4f);
}

} // namespace
} // namespace norvash
