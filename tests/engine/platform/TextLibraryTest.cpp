#include "engine/platform/sdl/text/TextLibrary.h"
#include "engine/platform/sdl/text/SdlTextRasterizer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextRasterizer.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/LoadedLibraries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace norvash {
namespace {

using test::IsLoaded;

// Notes, in each frame's update, whether SDL2_ttf or fontconfig is loaded by then.
class LoadWatch : public Component {
public:
    std::vector<bool> frames;
    void Update() override { frames.push_back(IsLoaded("libSDL2_ttf") || IsLoaded("libfontconfig")); }
};

bool HasInk(const TextBitmap& bitmap)
{
    for (size_t i = 3; i < bitmap.rgba.size(); i += 4)
        if (bitmap.rgba[i] != 0)
            return true;
    return false;
}

// Set when a test of this process has opened the text libraries. Nothing else in this program
// loads them, so a library found loaded before that means the client links it again.
bool textOpened = false;

class TextLibraryTest : public test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        SdlTextRasterizer::Install();
    }
    void TearDown() override
    {
        TextLibrary::SetNames(TextLibrary::DefaultTtfNames(), TextLibrary::DefaultFontconfigNames());
        TextRasterizer::Install(nullptr);
        EngineFixture::TearDown();
    }
    static TextRasterizer& Text() { return *TextRasterizer::Current(); }
};

// The text backend is installed and a canvas is in the scene, yet nothing of the text stack is
// loaded while no text is asked for; the first text opens it and draws.
TEST_F(TextLibraryTest, TheFirstFrameOfAnEmptyCanvasRunsWithoutTheTextLibraries)
{
    if (textOpened)
        GTEST_SKIP() << "an earlier test in this process has opened the text libraries";
    EXPECT_FALSE(IsLoaded("libSDL2_ttf"));
    EXPECT_FALSE(IsLoaded("libfontconfig"));
    SceneObject& root = Scene::CreateObject("Canvas");
    root.AddComponent<Canvas>();
    auto& watch = root.AddComponent<LoadWatch>();
    RunFrames(2);
    EXPECT_EQ(watch.frames, (std::vector<bool> { false, false }));

    textOpened = true;
    TextBitmap bitmap = Text().Render({ .text = "Nørvash" });
    EXPECT_GT(bitmap.width, 0);
    EXPECT_TRUE(HasInk(bitmap));
    EXPECT_GT(Text().LineHeight("sans-serif", 16), 0);
    EXPECT_TRUE(IsLoaded("libSDL2_ttf"));
    EXPECT_TRUE(IsLoaded("libfontconfig"));
    RunFrames(1);
    EXPECT_TRUE(watch.frames.back());
    EXPECT_TRUE(logLines.empty());
}

// Without either library texts draw nothing, the reason is logged once however many texts and
// backends ask, frames go on, and with the names restored a new backend draws again.
TEST_F(TextLibraryTest, AMissingLibraryDrawsNothingAndSaysWhyOnce)
{
    struct Case {
        std::vector<std::string> ttf, fontconfig;
        std::string reason;
    };
    const Case cases[] = {
        { { "libSDL2_ttf-missing.so.0" }, TextLibrary::DefaultFontconfigNames(), "SDL2_ttf could not be loaded: " },
        { TextLibrary::DefaultTtfNames(), { "libfontconfig-missing.so.1" }, "fontconfig could not be loaded: " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        textOpened = true;
        logLines.clear();
        TextLibrary::SetNames(c.ttf, c.fontconfig);
        SdlTextRasterizer::Install();
        EXPECT_EQ(Text().Measure({ .text = "Nørvash" }).x, 0);
        TextBitmap bitmap = Text().Render({ .text = "Nørvash" });
        EXPECT_EQ(bitmap.width, 0);
        EXPECT_FALSE(HasInk(bitmap));
        EXPECT_EQ(Text().LineHeight("sans-serif", 16), 0);
        SdlTextRasterizer::Install();
        EXPECT_EQ(Text().Render({ .text = "again" }).width, 0);
        RunFrames(1);

        std::string reason;
        EXPECT_EQ(TextLibrary::Get(&reason), nullptr);
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        EXPECT_NE(reason.find("-missing.so."), std::string::npos) << reason;
        EXPECT_EQ(logLines, std::vector<std::string> { "error: Text unavailable: " + reason });

        TextLibrary::SetNames(TextLibrary::DefaultTtfNames(), TextLibrary::DefaultFontconfigNames());
        SdlTextRasterizer::Install();
        EXPECT_TRUE(HasInk(Text().Render({ .text = "Nørvash" })));
        EXPECT_EQ(logLines.size(), 1u);
    }
}

} // namespace
} // namespace norvash
