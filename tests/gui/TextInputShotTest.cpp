#include "engine/loop/FrameLoop.h"
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiGeometry.h"
#include "tests/gui/GuiFixture.h"
#include "tools/sprpack/PngImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace norvash {
namespace {

using Report = test::GuiFixture::Report;

// Typed and shown text as the client draws it, headless on a 540 x 960 screen: a long text in
// an input field, Tab between the fields of a screen, and lines in the scripts players write.
// With NORVASH_TEXT_SHOTS naming a folder, the drawn screens are written there to be looked at.
class TextInputShotTest : public test::GuiFixture {
protected:
    static constexpr Vec2 kScreen { 540, 960 };

    void SetUp() override
    {
        GuiFixture::SetUp();
        Main::instance->canvas->SetScreenSize(kScreen);
        Input::SetScreenSize(kScreen);
    }

    // Draws the canvas as the client does and returns the pixels, RGBA rows from the top.
    std::vector<uint8_t> Draw(const std::string& name)
    {
        PlatformOptions options;
        options.headless = true;
        options.screenSize = kScreen;
        std::string error;
        auto platform = SdlPlatform::Create(options, error);
        EXPECT_TRUE(platform) << error;
        if (!platform)
            return {};
        FrameLoop::SetPlatform(&input);
        SdlRenderDevice& device = platform->Device();
        for (int i = 0; i < 3; ++i) {
            if (i)
                RunFrames(1);
            device.Clear(Color { 0.086f, 0.106f, 0.141f, 1 });
            Main::instance->canvas->Draw(device);
            device.Flush();
        }
        std::vector<uint8_t> pixels = device.ReadPixels();
        if (const char* folder = std::getenv("NORVASH_TEXT_SHOTS")) {
            sprpack::PngImage png(static_cast<int>(kScreen.x), static_cast<int>(kScreen.y));
            for (int y = 0; y < png.height; ++y)
                for (int x = 0; x < png.width; ++x) {
                    const uint8_t* p = &pixels[static_cast<size_t>((y * png.width + x) * 4)];
                    std::copy(p, p + 4, png.At(x, y));
                }
            std::filesystem::create_directories(folder);
            png.Write(std::filesystem::path(folder) / (name + ".png"));
        }
        return pixels;
    }

    // Pixels as bright as typed text (#f1f5f9 on the dark templates) inside a screen rectangle
    // given in pixels from the top left.
    static long BrightPixels(const std::vector<uint8_t>& pixels, int x0, int y0, int x1, int y1)
    {
        long n = 0;
        const int width = static_cast<int>(kScreen.x);
        for (int y = std::max(0, y0); y < std::min(static_cast<int>(kScreen.y), y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
                const uint8_t* p = &pixels[static_cast<size_t>((y * width + x) * 4)];
                n += p[0] > 150 && p[1] > 150 && p[2] > 150;
            }
        return n;
    }
};

// A text longer than the field stays inside the field's text area, sliding with the caret while
// typed, and from its start once editing ends; nothing of it reaches past the panel.
TEST_F(TextInputShotTest, ALongTextScrollsInsideItsField)
{
    Send("name", Map({ { "type", "Input" }, { "x", 0.0f }, { "y", 200.0f } }));
    SceneObject& node = *Find("name");
    auto* field = node.GetComponentInChildren<InputField>();
    ASSERT_NE(field, nullptr);
    Click(node);
    ASSERT_TRUE(field->IsFocused());
    const std::string typed = "a rather long name that never fits the field WWWW";
    Type(typed);
    EXPECT_EQ(field->Text(), typed);

    Main::instance->canvas->RebuildLayout();
    RectF panel = UiGeometry::PixelRectOf(node);
    // The text area: the field's own rectangle, centred in the panel when it has not slid.
    const float inset = (panel.width - UiGeometry::PixelRectOf(field->Object()).width) / 2;
    const RectF area { panel.x + inset, panel.y, panel.width - 2 * inset, panel.height };
    const int top = static_cast<int>(kScreen.y - (panel.y + panel.height)),
              bottom = static_cast<int>(kScreen.y - panel.y);
    for (const char* phase : { "typing", "ended" }) {
        SCOPED_TRACE(phase);
        std::vector<uint8_t> pixels = Draw(std::string("long-input-") + phase);
        ASSERT_FALSE(pixels.empty());
        // The panel's dark background, the text area and the panel's own padding.
        const int left = static_cast<int>(panel.x), right = static_cast<int>(panel.x + panel.width);
        const int areaLeft = static_cast<int>(area.x) - 1, areaRight = static_cast<int>(area.x + area.width) + 1;
        EXPECT_GT(BrightPixels(pixels, areaLeft, top, areaRight, bottom), 200) << "the text shows";
        EXPECT_EQ(BrightPixels(pixels, right, top, static_cast<int>(kScreen.x), bottom), 0) << "past the panel";
        EXPECT_EQ(BrightPixels(pixels, 0, top, left, bottom), 0) << "before the panel";
        EXPECT_EQ(BrightPixels(pixels, areaRight + 2, top, right, bottom - 8), 0) << "in the right padding";
        EXPECT_EQ(BrightPixels(pixels, left, top, areaLeft - 2, bottom - 8), 0) << "in the left padding";
        Key(KeyCode::Return);
    }
}

// Tab moves the focus through the screen's fields in reading order, whatever order the server
// made them in: what is typed after Tab goes to the next field, never to the one left behind,
// and the field left reports its text as editing ends.
TEST_F(TextInputShotTest, TabMovesTheFocusInReadingOrder)
{
    // Made bottom first: the password below, then the name, then a second field beside it.
    Send("password", Map({ { "type", "Input" }, { "x", 0.0f }, { "y", -100.0f }, { "width", 440.0f } }));
    SendPath("password.hide");
    Send("name", Map({ { "type", "Input" }, { "x", -110.0f }, { "y", 100.0f }, { "width", 200.0f } }));
    Send("tag", Map({ { "type", "Input" }, { "x", 110.0f }, { "y", 100.0f }, { "width", 200.0f } }));
    auto field = [&](const char* path) { return Find(path)->GetComponentInChildren<InputField>(); };
    ASSERT_TRUE(field("password") && field("name") && field("tag"));

    Click(*Find("name"));
    ASSERT_TRUE(field("name")->IsFocused());
    Type("alice");
    Key(KeyCode::Tab);
    EXPECT_TRUE(field("tag")->IsFocused()) << "the next in the same row";
    Key(KeyCode::Tab);
    ASSERT_TRUE(field("password")->IsFocused()) << "then the row below";
    Type("s3cret");
    EXPECT_EQ(field("name")->Text(), "alice");
    EXPECT_EQ(field("password")->Text(), "s3cret");
    EXPECT_EQ(field("password")->textComponent->text, "******");
    Key(KeyCode::Tab);
    EXPECT_TRUE(field("name")->IsFocused()) << "round from the last to the first";

    // Shift+Tab goes back, round the start too.
    Frame([&] { input.QueueKey(KeyCode::LeftShift, true); });
    Key(KeyCode::Tab);
    EXPECT_TRUE(field("password")->IsFocused());
    Key(KeyCode::Tab);
    EXPECT_TRUE(field("tag")->IsFocused());
    Frame([&] { input.QueueKey(KeyCode::LeftShift, false); });
    EXPECT_EQ(field("name")->Text(), "alice") << "nothing typed after a Tab lands in the field left";

    // Each field reports its own text whenever editing leaves it, and only its own.
    std::vector<Report> reports = Reports();
    ASSERT_FALSE(reports.empty());
    for (const Report& r : reports) {
        if (r.path == "name.text")
            EXPECT_EQ(r.value, Value("alice"));
        else if (r.path == "password.text")
            EXPECT_EQ(r.value, Value("s3cret"));
        else
            EXPECT_EQ(r.path, "tag.text");
    }
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const Report& r) { return r.path == "password.text"; }));
}

// A line in each of the scripts the players write, drawn with the Text template: every line
// draws, inside its own band of the screen. The picture is the one to look at.
TEST_F(TextInputShotTest, ALineInEachScriptDraws)
{
    const char* lines[][2] = {
        { "latin", "Hello, welcome" },
        { "arabic", "مرحبا بكم في اللعبة" },
        { "hebrew", "שלום וברוכים הבאים" },
        { "chinese", "欢迎来到游戏" },
        { "japanese", "ゲームへようこそ" },
        { "korean", "게임에 오신 것을 환영합니다" },
    };
    float y = 380;
    for (const auto& line : lines) {
        Send(line[0],
            Map({ { "type", "Text" }, { "text", line[1] }, { "y", y }, { "width", 500.0f }, { "height", 100.0f } }));
        y -= 130;
    }
    std::vector<uint8_t> pixels = Draw("scripts");
    ASSERT_FALSE(pixels.empty());
    Main::instance->canvas->RebuildLayout();
    for (const auto& line : lines) {
        SCOPED_TRACE(line[0]);
        RectF r = UiGeometry::PixelRectOf(*Find(line[0]));
        int top = static_cast<int>(kScreen.y - (r.y + r.height)), bottom = static_cast<int>(kScreen.y - r.y);
        EXPECT_GT(BrightPixels(pixels, static_cast<int>(r.x), top, static_cast<int>(r.x + r.width), bottom), 300);
    }
}

} // namespace
} // namespace norvash
