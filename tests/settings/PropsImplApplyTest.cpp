/*
 * Checks that the "canvas", "camera" and "orientation" settings reach a real canvas, a real camera
 * and a recording device. PropsImpl::Set stores a value and then applies all three settings,
 * whereas Props::Set only stores, which some tests use to set up a state not yet applied.
 * PropsImpl finds its targets through static pointers, so SetUp must point them at the new objects
 * before a test calls it. The field of view depends on both the zoom and the screen height, so it
 * is checked after turns and resizes too.
 */
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "settings/Props.h"
#include "settings/PropsImpl.h"
#include "tests/settings/SettingsFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace norvash {
namespace {

// The display settings applied to a real canvas and camera of the scene.
class PropsImplApplyTest : public test::SettingsFixture {
protected:
    // The base fixture goes first, since the objects are created in the scene and need it ready.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        canvas = &Scene::CreateObject("canvas").AddComponent<Canvas>();
        camera = &Scene::CreateObject("camera").AddComponent<Camera>();
        PropsImpl::canvas = canvas;
        PropsImpl::camera = camera;
    }

    // World units from the bottom to the top of the screen at the world camera's distance.
    float VisibleHeight() const
    {
        constexpr float radiansPerDegree = 3.14159265f / 180;
        // Half the height is the distance times the tangent of half the angle. The camera distance
        // is negative, so its sign is turned to give a positive height.
        return 2 * -PropsImpl::cameraDistance * std::tan(camera->fieldOfView * radiansPerDegree / 2);
    }

    Canvas* canvas = nullptr;
    Camera* camera = nullptr;
};

TEST_F(PropsImplApplyTest, CameraZoomSetsHowManyPixelsAWorldUnitCovers)
{
    PropsImpl::Init();
    EXPECT_NEAR(VisibleHeight(), 1920.0f / 16, 1e-3f) << "at zoom 1, 16 pixels per unit";
    float wholeHeight = VisibleHeight();

    // Zoom z shows 1/z of the full height: at zoom 2 a unit covers 32 pixels, so 1920 pixels show
    // 60 units instead of 120. The last case returns to zoom 1 to show that it can be undone.
    const std::pair<int32_t, float> cases[] = { { 2, 0.5f }, { 3, 1.0f / 3 }, { 4, 0.25f }, { 1, 1 } };
    for (const auto& [zoom, fraction] : cases) {
        PropsImpl::Set("camera", zoom);
        EXPECT_EQ(Stored("camera"), "i" + std::to_string(zoom));
        EXPECT_NEAR(VisibleHeight(), wholeHeight * fraction, 1e-3f) << zoom;
    }

    // At 960 pixels and zoom 2 the camera must show 960 / 32 = 30 units. A height remembered from
    // Init would give 60.
    Screen::SetSize({ 1080, 960 });
    PropsImpl::Set("camera", int32_t { 2 });
    EXPECT_NEAR(VisibleHeight(), 960.0f / 32, 1e-3f) << "the screen's height as it is now";
    EXPECT_FLOAT_EQ(camera->fieldOfView, PropsImpl::FieldOfView(960, 2));
}

TEST_F(PropsImplApplyTest, FieldOfViewIsWorkedOutInFloats)
{
    // 2 * atan(1920 / 32 / 10) in degrees, with each step rounded to a float.
    float expected = 2.0f * std::atan(60.0f / 10.0f) * 57.29578f;
    // Compared exactly, so a change in the order or precision of the steps shows up. The angle is
    // about 161 degrees.
    EXPECT_EQ(PropsImpl::FieldOfView(1920, 1), expected);
    EXPECT_EQ(PropsImpl::FieldOfView(0, 1), 0.0f);
}

TEST_F(PropsImplApplyTest, CanvasScaleFollowsTheSetting)
{
    PropsImpl::Init();
    EXPECT_EQ(canvas->scaleFactor, 1.0f) << "absent: 1";
    PropsImpl::Set("canvas", int32_t { 3 });
    EXPECT_EQ(canvas->scaleFactor, 3.0f);
    // Setting an absent value takes the scale back to its default of 1.
    PropsImpl::Set("canvas", Value());
    EXPECT_EQ(canvas->scaleFactor, 1.0f);
}

TEST_F(PropsImplApplyTest, DisplaySettingsThatAreNotPositiveIntegersReadAsOne)
{
    struct Case {
        const char* name;
        Value value;
        const char* error;
    };
    // A float is refused even when it is whole, as 2.0f is, and so is a string of digits. Zero and
    // negative integers have the right type but get the range error.
    const Case cases[] = {
        { "canvas", 2.5f, "error: Wrong type found canvas 2.5" },
        { "canvas", "2", "error: Wrong type found canvas 2" },
        { "canvas", int32_t { 0 }, "error: Setting out of range canvas 0" },
        { "camera", int32_t { -2 }, "error: Setting out of range camera -2" },
        { "camera", 2.0f, "error: Wrong type found camera 2" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Both start at 4, so a fall back to 1 is a visible change and cannot be a value left over
        // from before.
        PropsImpl::Set("canvas", int32_t { 4 });
        PropsImpl::Set("camera", int32_t { 4 });
        // Drops earlier lines, so the error looked for below can only come from the Set under
        // test.
        logLines.clear();
        PropsImpl::Set(c.name, c.value);
        EXPECT_EQ(Props::Get(c.name, Value()), c.value) << "stored as sent";
        // Picks the one number that the setting under test controls, the canvas scale or the
        // camera angle.
        float& applied = std::string(c.name) == "canvas" ? canvas->scaleFactor : camera->fieldOfView;
        EXPECT_EQ(applied, std::string(c.name) == "canvas" ? 1.0f : PropsImpl::FieldOfView(1920, 1));
        EXPECT_TRUE(Logged(c.error));
    }
}

TEST_F(PropsImplApplyTest, OrientationSetting)
{
    // 0 rotates freely and 1 is portrait, while the other integers tried, -1 included, give
    // landscape. An absent value or one of another type falls back to portrait, so "0" as a string
    // does not mean rotation.
    const std::pair<Value, ScreenOrientation> cases[] = {
        { int32_t { 0 }, ScreenOrientation::AutoRotation },
        { int32_t { 1 }, ScreenOrientation::Portrait },
        { int32_t { 2 }, ScreenOrientation::LandscapeLeft },
        { int32_t { 3 }, ScreenOrientation::LandscapeLeft },
        { int32_t { -1 }, ScreenOrientation::LandscapeLeft },
        { Value(), ScreenOrientation::Portrait },
        { 0.0f, ScreenOrientation::Portrait },
        { "0", ScreenOrientation::Portrait },
    };
    for (const auto& [value, orientation] : cases) {
        PropsImpl::Set("orientation", int32_t { 0 });
        device.orientations.clear();
        PropsImpl::Set("orientation", value);
        // Exactly one call is expected, also in the first case, where 0 follows 0: the orientation
        // is sent to the device even if it has not changed.
        EXPECT_EQ(device.orientations, std::vector<ScreenOrientation> { orientation }) << value.ToString();
        EXPECT_EQ(DeviceInfo::Orientation(), orientation);
    }
}

TEST_F(PropsImplApplyTest, EveryChangeAppliesAllThreeEvenARefusedOne)
{
    Props::Set("canvas", int32_t { 2 }); // stored without applying, as after a lost link
    Props::Set("camera", int32_t { 2 });
    Props::Set("orientation", int32_t { 0 });
    EXPECT_EQ(canvas->scaleFactor, 1.0f);
    // An integer array is refused, yet the call still applies the three settings stored above. The
    // single orientation at the end shows that the plain stores did not reach the device.
    PropsImpl::Set("unrelated", Value::IntArray { 1 });
    EXPECT_TRUE(Logged("error: Wrong type found"));
    EXPECT_EQ(canvas->scaleFactor, 2.0f);
    EXPECT_FLOAT_EQ(camera->fieldOfView, PropsImpl::FieldOfView(1920, 2));
    EXPECT_EQ(device.orientations, std::vector<ScreenOrientation> { ScreenOrientation::AutoRotation });
}

// A device that turns its screen as a desktop window does: portrait and landscape swap the
// sides when the window is the other way round.
class TurningDevice : public test::RecordingDevicePlatform {
public:
    void ApplyOrientation(ScreenOrientation orientation) override
    {
        RecordingDevicePlatform::ApplyOrientation(orientation);
        Vec2 size = Screen::Size();
        bool portrait = orientation == ScreenOrientation::Portrait;
        // Swaps only if the shape does not fit. For 1080 by 1920 and landscape, both sides of the
        // comparison are false, so the screen becomes 1920 by 1080. Free rotation leaves the size
        // alone.
        if (orientation != ScreenOrientation::AutoRotation && (size.x > size.y) == portrait)
            Screen::SetSize({ size.y, size.x });
    }
};

TEST_F(PropsImplApplyTest, FieldOfViewFollowsTheScreenAfterTheOrientationAndEveryResize)
{
    TurningDevice turning;
    DeviceInfo::SetPlatform(&turning);
    PropsImpl::Init();
    EXPECT_FLOAT_EQ(camera->fieldOfView, PropsImpl::FieldOfView(1920, 1));
    // Turning changes the height from 1920 to 1080, so the orientation has to be applied before
    // the field of view is worked out, or the angle would belong to the old height.
    PropsImpl::Set("orientation", int32_t { 2 });
    ASSERT_EQ(Screen::Height(), 1080);
    EXPECT_FLOAT_EQ(camera->fieldOfView, PropsImpl::FieldOfView(1080, 1)) << "the height after turning";

    PropsImpl::Set("camera", int32_t { 2 });
    // 600 and 601 show that a change of one pixel is enough. At 2000 the window is upright while
    // the setting is still landscape: applying the orientation again would swap the height to 800,
    // so a resize must update only the angle.
    const int heights[] = { 600, 601, 2000 };
    for (int height : heights) {
        Screen::SetSize({ 800, static_cast<float>(height) }); // the window resized by the user
        // No setting changes here; the new height is picked up when the next frame runs.
        RunFrames(1);
        EXPECT_FLOAT_EQ(camera->fieldOfView, PropsImpl::FieldOfView(height, 2)) << height;
    }
    // Puts the fixture's device back before the local one is destroyed.
    DeviceInfo::SetPlatform(&device);
}

TEST_F(PropsImplApplyTest, GoneCanvasAndCameraAreSkipped)
{
    // Both targets are destroyed while the settings still exist. Set must then skip applying them
    // but store the value all the same, which the last check confirms.
    canvas->Object().Destroy();
    camera->Object().Destroy();
    RunFrames(1);
    PropsImpl::Set("canvas", int32_t { 2 });
    PropsImpl::Set("camera", int32_t { 2 });
    EXPECT_EQ(Stored("canvas"), "i2");
}

} // namespace
} // namespace norvash
