/*
 * Renders widget templates one at a time and checks that enough pixels differ from the background,
 * optionally saving a cropped picture of each. A table of cases supplies builders that create a
 * widget through the fixture, and each case is combined with each screen size into a test of its
 * own. The test sizes the canvas and input, runs the builder, lets frames pass, then draws through
 * a headless SDL device and reads the pixels back. Builders refer to pictures that SetUp places in
 * the loader's cache, so they depend on SetUp having run. The sprite scale is static state, saved
 * before each test and put back after it.
 */
#include "assets/Loader.h"
#include "assets/SpriteData.h"
#include "engine/loop/FrameLoop.h"
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/render/Texture.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiGeometry.h"
#include "gui/ProgressBar.h"
#include "tests/gui/GuiFixture.h"
#include "tools/sprpack/PngImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <tuple>

namespace norvash {
namespace {

// Every template drawn as the client draws it, headless with the canvas scale 1, on a phone's
// 1080 x 1920 screen and in the desktop's 540 x 960 window. Each case builds a small screen of
// one widget from gui messages; the test checks that the widget draws something other than the
// background, and, when NORVASH_GUI_SHOTS names a folder, writes the widget's part of the
// screen there (the catalogue's pictures; those of the window go to its folder "540x960").
class TemplateShotsTest;

// One row of the case table. The name becomes part of the test's name and the picture's file name,
// so it must be unique and hold only letters, digits or underscores. The node is looked up only
// after build has run, so build has to create it.
struct Shot {
    const char* name;
    std::function<void(TemplateShotsTest&)> build;
    // The node whose rectangle the picture shows.
    const char* node;
};

constexpr Color kBackground { 0.086f, 0.106f, 0.141f, 1 }; // #161b24

// Makes an opaque disc on a transparent square, shaded from dark at the top left to light at the
// bottom right, so that the cases need no picture files.
std::shared_ptr<Texture> Gradient(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[static_cast<size_t>((y * w + x) * 4)];
            // Runs from 0.55 in the first pixel to just under 1 in the last: for 96 x 96 that is
            // 0.55 + 0.45 * 190 / 192, about 0.995. As f stays below 1, the products never exceed
            // the given colour and fit a byte.
            float f = 0.55f + 0.45f * static_cast<float>(x + y) / static_cast<float>(w + h);
            // Distance from the centre in units of half the width, so the 0.95 limit below gives a
            // 96 pixel picture a disc of radius 45.6. The corners lie outside it and get alpha 0.
            float d = std::hypot(x - w / 2.0f, y - h / 2.0f) / (w / 2.0f);
            p[0] = static_cast<uint8_t>(r * f);
            p[1] = static_cast<uint8_t>(g * f);
            p[2] = static_cast<uint8_t>(b * f);
            p[3] = d < 0.95f ? 255 : 0;
        }
    return Texture::FromPixels(w, h, std::move(rgba));
}

// The name ends the test's name, and for screens narrower than 1080 it is also the subfolder for
// the pictures.
struct ScreenSize {
    const char* name;
    Vec2 pixels;
};

// The using declarations make the fixture's helpers public, since the builders are lambdas outside
// the class and could not call protected members.
class TemplateShotsTest : public test::GuiFixture, public ::testing::WithParamInterface<std::tuple<Shot, ScreenSize>> {
public:
    // For the cases' builders.
    using GuiFixture::CanvasObject;
    using GuiFixture::Click;
    using GuiFixture::Find;
    using GuiFixture::Send;

protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        // Pictures at twice their pixel size, as a server with a sprite scale of 8 shows them.
        savedScale_ = SpriteData::scale;
        SpriteData::scale = 8;
        // These keys are the picture names the cases put in their messages; the ObjectText case
        // reads the cache directly. Renaming one means changing the cases too.
        Loader::cache["sun.png"] = Asset(Gradient(96, 96, 250, 190, 60));
        Loader::cache["sea.png"] = Asset(Gradient(96, 96, 70, 150, 250));
        Loader::cache["leaf.png"] = Asset(Gradient(96, 96, 80, 220, 120));
    }
    void TearDown() override
    {
        // The scale is static and outlives the fixture, so without this line later tests in the
        // same process would run with 8.
        SpriteData::scale = savedScale_;
        GuiFixture::TearDown();
    }
    float savedScale_ = 100;
};

TEST_P(TemplateShotsTest, DrawsTheWidget)
{
    const Shot& shot = std::get<0>(GetParam());
    const ScreenSize& size = std::get<1>(GetParam());
    // The screen the server lays its messages out on, before the first of them.
    Main::instance->canvas->SetScreenSize(size.pixels);
    // Input gets the same size as the canvas, and before build, because a builder may already
    // click, as DropdownOpen does.
    Input::SetScreenSize(size.pixels);
    shot.build(*this);
    RunSeconds(0.3); // pictures arrive, fitters and stacks settle
    SceneObject* node = Find(shot.node);
    ASSERT_NE(node, nullptr) << shot.node;
    EXPECT_FALSE(LoggedPrefix("error: "));

    PlatformOptions options;
    options.headless = true;
    options.screenSize = size.pixels;
    std::string error;
    // The device used below is a reference into this platform, so the platform has to live until
    // the pixels have been read.
    auto platform = SdlPlatform::Create(options, error);
    ASSERT_TRUE(platform) << error;
    // The frame loop keeps running on the fixture's input; the SDL platform only lends its render
    // device here.
    FrameLoop::SetPlatform(&input);
    Canvas& canvas = *Main::instance->canvas;
    SdlRenderDevice& device = platform->Device();
    // Frames with drawing, as the client runs them: a draw lays the canvas out, and the sizes
    // that fitters and stacks take from it after the frame settle within a few frames.
    for (int i = 0; i < 4; ++i) {
        // The first pass draws without a frame before it, so four draws have three frames between
        // them. The loop ends on a draw, which means the pixels read back show the layout after
        // the last frame.
        if (i)
            RunFrames(1);
        device.Clear(kBackground);
        canvas.Draw(device);
        device.Flush();
    }
    std::vector<uint8_t> pixels = device.ReadPixels();
    Vec2 screen = device.ScreenSize();
    int width = static_cast<int>(screen.x), height = static_cast<int>(screen.y);

    // This rectangle counts y upwards from the bottom of the screen, while the pixel rows count
    // down from the top, hence the subtraction from height below. On a screen 960 high, a node
    // with y 400 and height 100 covers rows 460 to 560, and with the margin the crop runs from 420
    // to 600.
    RectF r = UiGeometry::PixelRectOf(*node);
    const int margin = 40;
    // Clamping keeps the crop inside the pixel buffer when the node or its margin reaches past an
    // edge, so the copy loop needs no bounds checks.
    int x0 = std::clamp(static_cast<int>(r.x) - margin, 0, width);
    int x1 = std::clamp(static_cast<int>(r.x + r.width) + margin, 0, width);
    int y0 = std::clamp(height - static_cast<int>(r.y + r.height) - margin, 0, height);
    int y1 = std::clamp(height - static_cast<int>(r.y) + margin, 0, height);
    // The name is a plain char pointer, so it is wrapped in a string to compare the text and not
    // the address. The crop grows by up to 360 rows and still stops at the bottom of the screen.
    if (std::string(shot.name) == "DropdownOpen")
        y1 = std::min(height, y1 + 3 * 120); // the open list hangs below the drop-down
    // The margins alone make 80 pixels, so a node of zero size in mid-screen gives exactly 80 and
    // fails here. This also ensures that the crop below never gets an empty or negative size.
    ASSERT_GT(x1 - x0, margin * 2);
    ASSERT_GT(y1 - y0, margin * 2);

    sprpack::PngImage crop(x1 - x0, y1 - y0);
    long drawn = 0;
    // The bytes of kBackground, for example 0.086 * 255 rounded to 22, or 0x16. Both must change
    // together, or bare background would count as drawn.
    uint8_t bg[3] = { 0x16, 0x1b, 0x24 };
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &pixels[static_cast<size_t>((y * width + x) * 4)];
            std::copy(p, p + 4, crop.At(x - x0, y - y0));
            // Adds 1 when the differences of the three channels sum to more than 24. A pixel of
            // 30, 35, 44 differs by 8 + 8 + 8 = 24 and is not counted; 31, 35, 44 is.
            drawn += std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 24;
        }
    // More than a fiftieth of the crop must differ: a crop of 480 x 180 has 86400 pixels and needs
    // over 1728. The check is not fatal, so the picture is still written when it fails.
    EXPECT_GT(drawn, (x1 - x0) * (y1 - y0) / 50) << "the widget draws";
    if (const char* folder = std::getenv("NORVASH_GUI_SHOTS")) {
        std::filesystem::path to(folder);
        // Both sizes use the same file names, so the smaller one needs its own folder to keep from
        // overwriting the larger one's pictures.
        if (size.pixels.x < 1080)
            to /= size.name;
        std::filesystem::create_directories(to);
        crop.Write(to / (std::string(shot.name) + ".png"));
    }
}

using F = TemplateShotsTest;
ValueMap M(std::initializer_list<ValueMap::Entry> e)
{
    return ValueMap(e);
}

// A new row gives one test per screen size with no other change. Node names such as "d" may repeat
// between rows because each test runs in a fresh fixture.
const Shot kShots[] = {
    { "Panel",
        [](F& f) {
            f.Send("p",
                M({ { "type", "Panel" },
                    { "t",
                        M({ { "type", "Text" }, { "text", "Where they say" }, { "width", 360.0f }, { "align", "lt" },
                            { "x", 40.0f }, { "y", -40.0f } }) },
                    { "b",
                        M({ { "type", "Button" }, { "text", "OK" }, { "width", 240.0f }, { "align", "rb" },
                            { "x", -40.0f }, { "y", 40.0f } }) } }));
        },
        "p" },
    { "Column",
        [](F& f) {
            f.Send("c",
                M({ { "type", "Column" }, { "a", M({ { "type", "Text" }, { "text", "First line" } }) },
                    { "b", M({ { "type", "Text" }, { "text", "Second line, a little longer" } }) },
                    { "c", M({ { "type", "Button" }, { "text", "Continue" } }) } }));
        },
        "c" },
    { "Row",
        [](F& f) {
            f.Send("r",
                M({ { "type", "Row" }, { "a", M({ { "type", "Button" }, { "text", "Yes" }, { "width", 280.0f } }) },
                    { "b", M({ { "type", "Button" }, { "text", "No" }, { "width", 280.0f } }) },
                    { "c", M({ { "type", "Button" }, { "text", "Later" }, { "width", 280.0f } }) } }));
        },
        "r" },
    { "Grid",
        [](F& f) {
            ValueMap grid { { "type", "Grid" } };
            const char* pics[] = { "sun.png", "sea.png", "leaf.png", "sea.png", "leaf.png", "sun.png" };
            for (int i = 0; i < 6; ++i)
                grid.Put("i" + std::to_string(i), M({ { "type", "Image" }, { "image", pics[i] } }));
            f.Send("g", grid);
        },
        "g" },
    { "Text",
        [](F& f) {
            f.Send("t",
                M({ { "type", "Text" },
                    { "text", "Texts wrap at their width and grow downwards when they need more lines." } }));
        },
        "t" },
    { "Button",
        [](F& f) {
            f.Send("b", M({ { "type", "Button" }, { "text", "Play" }, { "image", "sun.png" } }));
        },
        "b" },
    { "Input",
        [](F& f) {
            // Covers both states of a field: the first is empty and has only its placeholder, the
            // second is filled and hidden.
            f.Send("c",
                M({ { "type", "Column" }, { "name", M({ { "type", "Input" }, { "placeholder", "Your name" } }) },
                    { "pass",
                        M({ { "type", "Input" }, { "placeholder", "Password" }, { "hide", int32_t { 1 } },
                            { "text", "secret" } }) } }));
        },
        "c" },
    { "Number",
        [](F& f) {
            f.Send("n", M({ { "type", "Number" }, { "text", "18" } }));
        },
        "n" },
    { "Menu",
        [](F& f) {
            f.Send("m",
                M({ { "type", "Menu" }, { "text", "Settings" }, { "back", int32_t { 1 } },
                    { "a", M({ { "type", "Text" }, { "text", "Music volume" } }) },
                    { "v", M({ { "type", "Progress" }, { "value", int32_t { 70 } }, { "text", "70 %" } }) },
                    { "ok", M({ { "type", "Button" }, { "text", "Save" } }) } }));
        },
        "m" },
    { "Dropdown",
        [](F& f) {
            f.Send("d",
                M({ { "type", "Dropdown" },
                    { "list", M({ { "eu", "Europe" }, { "us", "America" }, { "as", "Asia" } }) }, { "sel", "us" } }));
        },
        "d" },
    { "DropdownOpen",
        [](F& f) {
            f.Send("d",
                M({ { "type", "Dropdown" },
                    { "list", M({ { "eu", "Europe" }, { "us", "America" }, { "as", "Asia" } }) }, { "align", "t" },
                    { "y", -200.0f } }));
            // Clicking inside the builder gives the list the test's settling time to open before
            // anything is drawn. The node is dereferenced unchecked, so it must exist as soon as
            // Send returns.
            f.Click(*f.Find("d"));
        },
        "d" },
    { "ImageDropdown",
        [](F& f) {
            f.Send("d",
                M({ { "type", "ImageDropdown" },
                    { "images", M({ { "sun", "sun.png" }, { "sea", "sea.png" }, { "leaf", "leaf.png" } }) },
                    { "sel", "sea" } }));
        },
        "d" },
    { "Progress",
        [](F& f) {
            f.Send("p", M({ { "type", "Progress" }, { "value", int32_t { 65 } }, { "text", "65 %" } }));
        },
        "p" },
    { "Image",
        [](F& f) {
            f.Send("i", M({ { "type", "Image" }, { "image", "sun.png" } }));
        },
        "i" },
    { "Stack",
        [](F& f) {
            f.Send("s",
                M({ { "type", "Stack" },
                    { "t", M({ { "type", "Text" }, { "text", "A stack takes its content's size" } }) },
                    { "b", M({ { "type", "Button" }, { "text", "Fine" } }) } }));
        },
        "s" },
    { "List",
        [](F& f) {
            ValueMap list { { "type", "List" }, { "height", 600.0f } };
            for (int i = 1; i <= 12; ++i)
                list.Put("m" + std::to_string(i),
                    M({ { "type", "Text" }, { "text", "Message number " + std::to_string(i) } }));
            f.Send("l", list);
        },
        "l" },
    { "Fit",
        [](F& f) {
            f.Send("f",
                M({ { "type", "Fit" },
                    { "t",
                        M({ { "type", "Text" },
                            { "text",
                                "The panel follows the height of its content, up to the height the server "
                                "allows." } }) },
                    { "b", M({ { "type", "Button" }, { "text", "Got it" } }) } }));
        },
        "f" },
    { "ObjectText",
        [](F& f) {
            // The world's label panel: made from its template and set as world objects set it.
            const SceneObject* prototype = Resources::LoadTemplate("ObjectText");
            // A fatal assertion in a lambda leaves only the lambda: the test body goes on and
            // looks for the node "label".
            ASSERT_NE(prototype, nullptr);
            SceneObject& panel
                = Scene::Instantiate(*prototype, f.CanvasObject().GetComponent<GUINode>()->contentNode.Get());
            // The test finds the panel by this name, which must match the row's node.
            panel.SetName("label");
            panel.GetComponentInChildren<UIText>()->text = "Bob the Baker";
            auto* icon = panel.GetComponentInChildren<UIImage>();
            icon->sprite = Sprite::Whole(Loader::cache["sun.png"].GetTexture());
            icon->enabled = true;
            auto* bar = panel.GetComponentInChildren<ProgressBar>();
            bar->contentNode->GetComponent<UIImage>()->enabled = true;
            bar->valueNode->GetComponent<UIImage>()->enabled = true;
            bar->Set({ "value" }, 0, -1, Value(int32_t { 40 }));
            // Set after the value, so the caption reads "40" whatever the bar wrote there itself.
            bar->valueNode->GetComponentInChildren<UIText>(Inactive::Skip)->text = "40";
        },
        "label" },
};

const ScreenSize kScreens[] = { { "1080x1920", { 1080, 1920 } }, { "540x960", { 540, 960 } } };

// Combines 18 cases with 2 screens into 36 tests, with names ending like "Panel_1080x1920".
// GoogleTest requires these suffixes to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Flat, TemplateShotsTest,
    ::testing::Combine(::testing::ValuesIn(kShots), ::testing::ValuesIn(kScreens)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name; });

} // namespace
} // namespace norvash
