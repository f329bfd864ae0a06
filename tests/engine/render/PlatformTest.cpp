/*
 * Exercises the headless SdlPlatform from creation to shutdown: its defaults, scripted input,
 * refused options, timed screenshots, and the example program started as a separate process. Most
 * tests fill a PlatformOptions, pass it to SdlPlatform::Create and then step the frame loop with a
 * fixed time step, so that real time is predictable. Results are read back through Input, Screen,
 * FrameLoop and Time, which are static interfaces shared between tests. The fixture therefore
 * resets Input on both sides of a test and destroys the platform before the base fixture is torn
 * down.
 */
#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/render/Screen.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace norvash {
namespace {

class PlatformTest : public test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The process id keeps test programs running at the same moment out of each other's files.
        dir = std::filesystem::temp_directory_path() / ("norvash-platform-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Input::Reset();
    }
    void TearDown() override
    {
        // Left to the member's destructor, the platform would go only after
        // EngineFixture::TearDown had run.
        platform.reset();
        Input::Reset();
        std::filesystem::remove_all(dir);
        EngineFixture::TearDown();
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    std::filesystem::path dir;
    std::unique_ptr<SdlPlatform> platform;
};

TEST_F(PlatformTest, HeadlessDefaultsToPortraitFullHdAndSetsTheLoop)
{
    PlatformOptions options;
    options.headless = true;
    options.fixedStep = 0.25;
    std::string error;
    platform = SdlPlatform::Create(options, error);
    ASSERT_TRUE(platform) << error;
    EXPECT_EQ(platform->ScreenSize(), (Vec2 { 1080, 1920 }));
    EXPECT_EQ(Screen::Size(), (Vec2 { 1080, 1920 }));
    EXPECT_EQ(FrameLoop::Platform(), platform.get());
    // 0.25 has an exact binary form, so plain equality is enough here.
    EXPECT_EQ(FrameLoop::FixedStep(), 0.25);
    platform.reset();
    EXPECT_EQ(FrameLoop::Platform(), nullptr);
}

TEST_F(PlatformTest, ScriptedEventsFireInTheFirstFrameAtOrAfterTheirTime)
{
    PlatformOptions options;
    options.headless = true;
    options.screenSize = Vec2 { 100, 200 };
    options.inputScript = Write("in.txt", "0.1 down 10 50\n0.2 key Escape down\n0.2 text hi\n0.3 up 20 60\n");
    std::string error;
    platform = SdlPlatform::Create(options, error);
    ASSERT_TRUE(platform) << error;
    // Create can set the loop's step from options.fixedStep, as the test above shows, so this step
    // is chosen after it.
    FrameLoop::SetFixedStep(0.06);

    RunFrames(1); // real time 0.06
    EXPECT_FALSE(Input::PointerHeld());
    RunFrames(1); // 0.12
    EXPECT_TRUE(Input::PointerDown());
    // The script counts y from the top and Input from the bottom: 200 - 50 = 150.
    EXPECT_EQ(Input::PointerPosition(), (Vec2 { 10, 150 }));
    RunFrames(1); // 0.18
    // PointerDown holds for the one frame in which the press arrives, PointerHeld until the
    // release.
    EXPECT_FALSE(Input::PointerDown());
    EXPECT_TRUE(Input::PointerHeld());
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    RunFrames(1); // 0.24
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_EQ(Input::TextTyped(), "hi");
    RunFrames(1); // 0.30
    EXPECT_TRUE(Input::PointerUp()) << Time::RealTime();
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_EQ(Input::TextTyped(), "");
}

TEST_F(PlatformTest, RefusesBadScriptsAndSizesBeforeTheFirstFrame)
{
    PlatformOptions options;
    options.headless = true;
    options.inputScript = Write("bad.txt", "0 down 1 1\n1 key Nope down\n");
    std::string error;
    EXPECT_FALSE(SdlPlatform::Create(options, error));
    // The first script line is valid, so the 2 shows that lines are counted from 1.
    EXPECT_EQ(error, (dir / "bad.txt").string() + ":2: unknown key name 'Nope'");

    options.inputScript = (dir / "missing.txt").string();
    EXPECT_FALSE(SdlPlatform::Create(options, error));
    EXPECT_NE(error.find("missing.txt"), std::string::npos);

    // With the script cleared, the zero width is the only thing left to refuse.
    options.inputScript.clear();
    options.screenSize = Vec2 { 0, 100 };
    EXPECT_FALSE(SdlPlatform::Create(options, error));
    EXPECT_NE(error.find("out of range"), std::string::npos);
    EXPECT_EQ(FrameLoop::Platform(), nullptr);
}

TEST_F(PlatformTest, ScreenshotsAtTheirTimesThenQuit)
{
    PlatformOptions options;
    options.headless = true;
    options.screenSize = Vec2 { 40, 80 };
    // The later time comes first, so the list need not be sorted.
    options.screenshots = { { 0.5, (dir / "late.png").string() }, { 0.2, (dir / "early.png").string() } };
    options.quitAfterScreenshots = true;
    std::string error;
    platform = SdlPlatform::Create(options, error);
    ASSERT_TRUE(platform) << error;
    FrameLoop::SetFixedStep(0.1);
    // Two steps of 0.1 reach 0.2, enough for the early picture only; Run then goes on to 0.5 by
    // itself.
    RunFrames(2);
    EXPECT_TRUE(std::filesystem::exists(dir / "early.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "late.png"));
    FrameLoop::Run();
    EXPECT_TRUE(std::filesystem::exists(dir / "late.png"));
    EXPECT_NEAR(Time::RealTime(), 0.5, 1e-9) << "the loop ends with the frame of the last screenshot";
}

// The example program, run headless as a user would, writes a screenshot with its scene.
TEST_F(PlatformTest, SpriteDemoWritesAHeadlessScreenshot)
{
#ifndef NORVASH_SPRITE_DEMO
    GTEST_SKIP() << "the example program is not part of this build";
#else
    std::filesystem::path demo = NORVASH_SPRITE_DEMO;
    std::filesystem::path shot = dir / "demo.png";
    std::string command = demo.string() + " --headless --size 270x480 --at 0.2 --screenshot " + shot.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(shot, std::ios::binary);
    // The extra parentheses around the first iterator stop this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto picture = Texture::Decode(bytes);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 270);
    EXPECT_EQ(picture->Height(), 480);
    // The sky colour in a corner, and sprites over a good part of the rest.
    Color corner = picture->GetPixel(0, 479);
    // Rows count from the bottom, so y = 479 is the top left corner.
    EXPECT_NEAR(corner.b, 0.8f, 0.01f);
    int drawn = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 270; ++x)
            drawn += picture->GetPixel(x, y) != corner;
    // At least a tenth of the picture, 12960 of 129600 pixels, must differ from the corner.
    EXPECT_GT(drawn, 270 * 480 / 10);

    // A size without a height must end in a failing exit status; the message is discarded to keep
    // the test output readable.
    EXPECT_NE(std::system((demo.string() + " --headless --size 12 2>/dev/null").c_str()), 0);
#endif
}

} // namespace
} // namespace norvash
