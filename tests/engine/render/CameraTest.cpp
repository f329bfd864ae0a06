/*
 * Checks the perspective maths from world units to pixels and back, first on a bare Projection and
 * then through Camera components in a scene. The helper picks a field of view for an eye ten units
 * from the plane z = 0, so expected pixels follow from 16 per unit times the zoom. Screen y grows
 * upwards here, and the z of a screen point is its depth from the eye.
 */
#include "engine/render/Camera.h"
#include "engine/render/Projection.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace norvash {
namespace {

// The field of view that shows h / (16 k) world units over the screen height from z = -10.
float FieldOfView(float screenHeight, int zoom)
{
    // The 10 is the distance from the eye at z = -10 to the plane z = 0, so the scale holds on
    // that plane.
    return FieldOfViewFor(screenHeight, static_cast<float>(zoom), 10);
}

TEST(ProjectionTest, FieldOfViewGivesSixteenPixelsPerUnitTimesZoom)
{
    for (float h : { 1920.0f, 960.0f, 320.0f })
        for (int zoom : { 1, 2, 3 }) {
            // For h = 960 and zoom 2 the height shows 960 / 32 = 30 units, so one unit must span
            // 32 pixels, on x as well as y.
            Projection p { { 0, 0, -10 }, FieldOfView(h, zoom), { h / 2, h } };
            Vec3 a = p.WorldToScreen({ 0, 0, 0 });
            Vec3 b = p.WorldToScreen({ 1, 1, 0 });
            EXPECT_NEAR(b.x - a.x, 16.0f * zoom, 1e-3) << h << " " << zoom;
            EXPECT_NEAR(b.y - a.y, 16.0f * zoom, 1e-3) << h << " " << zoom;
        }
}

TEST(ProjectionTest, WorldToScreenAndScreenToRayMeetOnThePlane)
{
    Projection p { { 3.5f, -2, -10 }, FieldOfView(1920, 1), { 1080, 1920 } };
    Vec3 centre = p.WorldToScreen({ 3.5f, -2, 0 });
    EXPECT_NEAR(centre.x, 540, 1e-3);
    EXPECT_NEAR(centre.y, 960, 1e-3);
    EXPECT_NEAR(centre.z, 10, 1e-6);
    const Vec3 points[] = { { 0, 0, 0 }, { 3.5f, -2, 0 }, { -20, 37.25f, 0 }, { 50, -60, 0 }, { 0.001f, 0.002f, 0 } };
    for (Vec3 world : points) {
        Vec3 s = p.WorldToScreen(world);
        Ray ray = p.ScreenToRay({ s.x, s.y });
        EXPECT_NEAR(ray.direction.Length(), 1, 1e-5);
        Vec3 back = OnPlaneZ0(ray);
        EXPECT_NEAR(back.x, world.x, 1e-3);
        EXPECT_NEAR(back.y, world.y, 1e-3);
        EXPECT_NEAR(back.z, 0, 1e-5);
    }
    // Up on the screen is up in the world; right is right.
    EXPECT_GT(p.WorldToScreen({ 3.5f, 0, 0 }).y, 960);
    EXPECT_GT(p.WorldToScreen({ 4.5f, -2, 0 }).x, 540);
}

class CameraTest : public test::EngineFixture { };

TEST_F(CameraTest, MainCameraIsTheFirstLivingOneUnlessChosen)
{
    EXPECT_EQ(Camera::Main(), nullptr);
    auto& first = Scene::CreateObject("a").AddComponent<Camera>();
    auto& second = Scene::CreateObject("b").AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), &first);
    second.MakeMain();
    EXPECT_EQ(Camera::Main(), &second);
    second.enabled = false;
    EXPECT_EQ(Camera::Main(), &first);
    // A frame runs before the check so that the destruction has taken effect; the other camera is
    // still disabled, which leaves none to return.
    first.Object().Destroy();
    RunFrames(1);
    EXPECT_EQ(Camera::Main(), nullptr);
    second.enabled = true;
    EXPECT_EQ(Camera::Main(), &second);
}

TEST_F(CameraTest, ProjectsFromItsObjectsWorldPosition)
{
    Screen::SetSize({ 1080, 1920 });
    SceneObject& rig = Scene::CreateObject("rig");
    rig.transform.localPosition = { 1, 2, 0 };
    SceneObject& eye = rig.AddChild("eye");
    eye.transform.localPosition = { 0, 0, -10 };
    auto& camera = eye.AddComponent<Camera>();
    camera.fieldOfView = FieldOfView(1920, 1);
    // Parent and child positions add up to an eye at (1, 2, -10), so this point is one unit right
    // of the centre.
    Vec3 s = camera.WorldToScreen({ 2, 2, 0 });
    EXPECT_NEAR(s.x, 540 + 16, 1e-3);
    EXPECT_NEAR(s.y, 960, 1e-3);
    // 32 pixels below the centre are two units, which takes y from 2 down to 0.
    Vec3 hit = OnPlaneZ0(camera.ScreenToRay({ 540, 960 - 32 }));
    EXPECT_NEAR(hit.x, 1, 1e-4);
    EXPECT_NEAR(hit.y, 0, 1e-4);
}

} // namespace
} // namespace norvash
