/*
 * Feeds JSON templates to TemplateReader and checks the SpriteRenderer and Camera components that
 * come out, or the TemplateError thrown for a bad value. The fixture points Resources at a
 * temporary folder holding one picture, which templates then name by a path relative to that
 * folder. The resource root and the texture cache outlive a single test, so both are put back
 * afterwards.
 */
#include "engine/render/Camera.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextureResources.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TemplateReader.h"
#include "tests/engine/render/RenderFixture.h"

#include <unistd.h>

#include <filesystem>

namespace norvash {
namespace {

// Templates name sprites by picture path and materials by name; a picture written by the
// headless platform into a resource folder serves as the fixture.
class RenderTemplateTest : public test::RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        RegisterRenderComponents();
        // Saved ahead of the assertion below: TearDown runs even when SetUp stops there, and needs
        // the right root to restore.
        previousRoot = Resources::Root();
        root = std::filesystem::temp_directory_path() / ("norvash-res-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "Pictures");
        std::string error;
        ASSERT_TRUE(platform->SaveScreenshot((root / "Pictures/Frame.png").string(), error)) << error;
        Resources::SetRoot(root);
        // Drops textures loaded earlier, so that the same path cannot be answered with a picture
        // from a previous root.
        TextureResources::Clear();
    }
    void TearDown() override
    {
        // Runs while the platform still exists, since RenderFixture::TearDown destroys it.
        TextureResources::Clear();
        Resources::SetRoot(previousRoot);
        std::filesystem::remove_all(root);
        RenderFixture::TearDown();
    }
    std::filesystem::path root, previousRoot;
};

TEST_F(RenderTemplateTest, ReadsSpriteRendererAndCameraFields)
{
    // The picture is named without its extension: Pictures/Frame finds the Frame.png written in
    // SetUp.
    auto proto = TemplateReader::Read(R"({"name": "Thing", "components": [
        {"type": "SpriteRenderer", "sprite": {"texture": "Pictures/Frame", "pixelsPerUnit": 16,
                                              "rect": [0, 0, 8, 4], "pivot": [0, 1]},
         "flipX": true, "color": "#ff000080", "sortingOrder": -3, "material": "FadePoint",
         "drawMode": "Tiled", "size": [2, 3]},
        {"type": "Camera", "fieldOfView": 30}]})",
        "Thing.json");
    auto* r = proto->GetComponent<SpriteRenderer>();
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->sprite);
    // The picture is a screenshot of the whole headless screen, so its width is the fixture's 160,
    // while the rect selects just 8 x 4 of it.
    EXPECT_EQ(r->sprite.texture->Width(), kWidth);
    EXPECT_EQ(r->sprite.rect, (RectF { 0, 0, 8, 4 }));
    EXPECT_EQ(r->sprite.pivot, (Vec2 { 0, 1 }));
    EXPECT_EQ(r->sprite.pixelsPerUnit, 16);
    EXPECT_TRUE(r->flipX);
    // The last two hex digits are alpha: 0x80 is 128, or about 0.502.
    EXPECT_NEAR(r->color.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(r->sortingOrder, -3);
    EXPECT_EQ(r->material, Material::FadePoint());
    EXPECT_EQ(r->drawMode, SpriteDrawMode::Tiled);
    EXPECT_EQ(r->size, (Vec2 { 2, 3 }));
    EXPECT_EQ(proto->GetComponent<Camera>()->fieldOfView, 30);

    // A copy in the scene draws; the prototype never does.
    EXPECT_TRUE(SpriteRenderer::All().empty());
    Scene::Instantiate(*proto);
    EXPECT_EQ(SpriteRenderer::All().size(), 1u);
    // The instantiated copy carries the same sprite as its prototype, yet it alone is listed.
    EXPECT_EQ(SpriteRenderer::All()[0]->sprite, r->sprite);
}

TEST_F(RenderTemplateTest, BadSpritesAndMaterialsNameThePlace)
{
    // Pairs a component's JSON with a fragment that the error message must contain.
    struct Case {
        const char* component;
        const char* message;
    };
    const Case cases[] = {
        { R"({"type": "SpriteRenderer", "sprite": "Pictures/Missing"})", "no picture at Pictures/Missing" },
        { R"({"type": "SpriteRenderer", "sprite": "../outside"})", "no picture at ../outside" },
        { R"({"type": "SpriteRenderer", "sprite": 3})", "expected a picture path" },
        { R"({"type": "SpriteRenderer", "sprite": {"texture": "Pictures/Frame", "pixelsPerUnit": 0}})",
            "pixelsPerUnit must be a positive number" },
        { R"({"type": "SpriteRenderer", "material": "Shiny"})", "expected one of Default, FadeBilinear, FadePoint" },
        { R"({"type": "SpriteRenderer", "drawMode": "Sliced"})", "expected one of Simple, Tiled" },
    };
    for (const Case& c : cases) {
        // Each case becomes the sole component of its template, which is why the expected place is
        // index 0.
        std::string json = std::string(R"({"components": [)") + c.component + "]}";
        try {
            TemplateReader::Read(json, "Bad.json");
            // Reached only when Read does not throw, which would mean the bad value was accepted.
            ADD_FAILURE() << c.component;
        } catch (const TemplateError& e) {
            std::string what = e.what();
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix: the file name, then the path to the component.
            EXPECT_EQ(what.rfind("Bad.json: /components/0/", 0), 0u) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
}

} // namespace
} // namespace norvash
