// Shows a few sprites (tinted, mirrored, tiled, overlapping by sorting order) under the
// perspective camera; the arrow keys move the camera. Headless, it writes a screenshot.
//
//   sprite-demo                                   a 540 x 960 window
//   sprite-demo --headless --screenshot shot.png  1080 x 1920, one frame at 1 s, then quits
#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "tools/common/ExampleOptions.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>

using namespace norvash;

namespace {

// A 32 x 32 figure: a round head on a body, lit from the left, transparent around it.
std::shared_ptr<Texture> Figure()
{
    const int n = 32;
    std::vector<uint8_t> px(n * n * 4, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            uint8_t* p = &px[(y * n + x) * 4];
            float head = std::hypot(x - 16.0f, y - 9.0f);
            bool body = y >= 15 && y < 31 && std::abs(x - 16) < 9 - (y - 15) / 4;
            bool eye = (std::abs(x - 19) <= 1 && std::abs(y - 8) <= 1);
            if (head < 7 || body) {
                float light = 1.0f - x / 48.0f;
                p[0] = uint8_t(230 * light);
                p[1] = uint8_t((head < 7 ? 200 : 150) * light);
                p[2] = uint8_t((head < 7 ? 170 : 90) * light);
                p[3] = 255;
            }
            if (eye) {
                p[0] = p[1] = p[2] = 20;
                p[3] = 255;
            }
        }
    auto t = Texture::FromPixels(n, n, std::move(px));
    t->SetFilter(FilterMode::Point);
    return t;
}

// A 16 x 16 brick for tiling.
std::shared_ptr<Texture> Brick()
{
    const int n = 16;
    std::vector<uint8_t> px(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            uint8_t* p = &px[(y * n + x) * 4];
            bool mortar = y % 8 == 7 || (x + (y / 8) * 8) % 16 == 0;
            p[0] = mortar ? 190 : uint8_t(150 + (x * 7 + y * 3) % 20);
            p[1] = mortar ? 185 : 70;
            p[2] = mortar ? 175 : 50;
            p[3] = 255;
        }
    auto t = Texture::FromPixels(n, n, std::move(px));
    t->SetFilter(FilterMode::Point);
    return t;
}

// The arrow keys move the camera's object, four world units a second.
class ArrowKeys : public Component {
public:
    void Update() override
    {
        Vec3& p = Object().transform.localPosition;
        float step = 4 * Time::DeltaTime();
        if (Input::GetKey(KeyCode::LeftArrow))
            p.x -= step;
        if (Input::GetKey(KeyCode::RightArrow))
            p.x += step;
        if (Input::GetKey(KeyCode::UpArrow))
            p.y += step;
        if (Input::GetKey(KeyCode::DownArrow))
            p.y -= step;
    }
};

SpriteRenderer& Place(std::string name, const Sprite& sprite, Vec3 position, int order)
{
    SceneObject& o = Scene::CreateObject(std::move(name));
    o.transform.localPosition = position;
    auto& r = o.AddComponent<SpriteRenderer>();
    r.sprite = sprite;
    r.sortingOrder = order;
    return r;
}

void BuildScene()
{
    SceneObject& eye = Scene::CreateObject("Camera");
    eye.transform.localPosition = { 0, 0, -10 };
    auto& camera = eye.AddComponent<Camera>();
    // Sixteen pixels per world unit at the plane z = 0, on any screen height.
    camera.fieldOfView = FieldOfViewFor(Screen::Size().y, 1, 10);
    eye.AddComponent<ArrowKeys>();

    auto figure = Figure();
    auto brick = Brick();

    Sprite wall = Sprite::Whole(brick, 4);
    auto& ground = Place("Wall", wall, { 0, -18, 0 }, -10);
    ground.drawMode = SpriteDrawMode::Tiled;
    ground.size = { 60.5f, 10.5f };

    // Much further away, so much smaller under the perspective camera.
    Place("Far", Sprite::Whole(figure, 1.5f), { -60, 100, 30 }, -5).color = { 0.6f, 0.7f, 1, 1 };

    Sprite big = Sprite::Whole(figure, 1.5f);
    Place("Plain", big, { -17, 8, 0 }, 0);
    Place("Mirrored", big, { 17, 8, 0 }, 0).flipX = true;
    Place("Tinted", big, { 0, 34, 0 }, 0).color = { 0.4f, 1, 0.5f, 1 };

    // Three overlapping figures: the middle one has the highest order.
    Place("Back", big, { -9, -38, 0 }, 1).color = { 1, 0.5f, 0.5f, 1 };
    Place("Front", big, { 0, -42, 0 }, 3);
    Place("Middle", big, { 9, -38, 0 }, 2).color = { 0.5f, 0.5f, 1, 1 };

    auto& ghost = Place("Faded", big, { 0, 12, 0 }, 5);
    ghost.material = Material::FadePoint();
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app("Sprites under a perspective camera; the arrow keys move it.");
    tools::ExampleOptions example(app);
    if (auto exitCode = example.Parse(app, argc, argv))
        return *exitCode;
    const PlatformOptions& options = example.platform;

    std::string error;
    auto platform = SdlPlatform::Create(options, error);
    if (!platform) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    platform->SetClearColor({ 0.35f, 0.55f, 0.8f, 1 });
    RegisterRenderComponents();
    BuildScene();
    FrameLoop::Run();
    Scene::Clear();
    return 0;
}
