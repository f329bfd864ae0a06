/*
 * Feeds SpriteData with sheets written byte by byte, sheets made by the packer's BuildSheet and
 * folders of loose pictures, then checks the sprites, animations and frame choice that come out.
 * Expected values are worked out by hand from the byte layout: image length, image, marker, sprite
 * records, animation count, animation records. The scale and antialiasing settings are static, so
 * they outlive a test, and the fixture puts them back both before and after it. Frame lookups
 * report mirroring through a reference argument, which the tests preset to the wrong value to
 * prove that it gets written.
 */
#include "assets/SpriteData.h"
#include "engine/render/Texture.h"
#include "tests/assets/SheetBytes.h"
#include "tests/support/TempFolder.h"
#include "tools/sprpack/SheetBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace norvash {
namespace {

using test::PngOf;
using test::SheetBytes;

class SpriteDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SpriteData::scale = 100;
        SpriteData::antialiasing = true;
    }
    // The call is virtual: in LooseFolder it runs that class's SetUp, which writes the pictures
    // once more. That works because the temporary folder is a member and still exists during
    // TearDown.
    void TearDown() override { SetUp(); }
};

// Splits the marker into six low bits of sprite count and two high bits of scale. For example 0xBF
// is 10 111111 in binary: 63 sprites at 16. High bits 01 and 10 both give 16, 11 gives 128, and 00
// takes SpriteData::scale.
TEST_F(SpriteDataTest, MarkerGivesSpriteCountAndPixelsPerUnit)
{
    struct Case {
        int marker;
        size_t sprites;
        float pixelsPerUnit;
    } cases[] = { { 0x00, 0, 100 }, { 0x3F, 63, 100 }, { 0x40, 0, 16 }, { 0x42, 2, 16 }, { 0xBF, 63, 16 },
        { 0xC0, 0, 128 }, { 0xFF, 63, 128 } };
    SpriteData::scale = 100;
    for (const auto& c : cases) {
        SheetBytes s;
        s.Image(PngOf(8, 8)).U8(c.marker);
        // The decoder expects as many records as the marker announces, so the loop writes exactly
        // that many. They may share one rectangle.
        for (size_t i = 0; i < c.sprites; ++i)
            s.Sprite(0, 0, 8, 8, -4, -4);
        // No animation records follow.
        s.U8(0);
        SpriteData sheet(s.bytes);
        ASSERT_EQ(sheet.sprites.size(), c.sprites) << std::hex << c.marker;
        for (const auto& sprite : sheet.sprites)
            EXPECT_EQ(sprite.pixelsPerUnit, c.pixelsPerUnit) << std::hex << c.marker;
    }
}

// Sheets count y downwards from the image's top, while decoded rectangles count upwards from the
// bottom. The second sprite's y is therefore 64 - (16 + 32) = 16. Its pivot is 8 / 16 = 0.5 across
// and (32 - 30) / 32 = 0.0625 up from its lower edge.
TEST_F(SpriteDataTest, SpriteRectanglesCountFromTheTopAndPivotsFromTheTopLeftCorner)
{
    SheetBytes s;
    s.Image(PngOf(64, 64)).U8(0x42).Sprite(0, 0, 32, 32, 0, 0).Sprite(40, 16, 16, 32, -8, -30).U8(0);
    SpriteData sheet(s.bytes);
    ASSERT_EQ(sheet.sprites.size(), 2u);
    EXPECT_EQ(sheet.sprites[0].rect, (RectF { 0, 32, 32, 32 })) << "y = 0, h = 32 in a 64-high image is the upper half";
    EXPECT_EQ(sheet.sprites[0].pivot, (Vec2 { 0, 1 })) << "(0, 0) puts the pivot at the top-left corner";
    EXPECT_EQ(sheet.sprites[1].rect, (RectF { 40, 16, 16, 32 }));
    EXPECT_FLOAT_EQ(sheet.sprites[1].pivot.x, 0.5f);
    EXPECT_FLOAT_EQ(sheet.sprites[1].pivot.y, 0.0625f);
    EXPECT_EQ(sheet.sprites[0].texture, sheet.sprites[1].texture) << "one shared texture";
    EXPECT_EQ(sheet.GetTexture()->Filter(), FilterMode::Bilinear);
}

// A repeated name keeps its first place in the list but takes the later record's contents, so
// "walk" stays ahead of "idleFront" yet has time 5 and frames 1 and 0x80.
TEST_F(SpriteDataTest, AnimationsKeepFirstReadOrderAndTheLastRecordsFrames)
{
    SheetBytes s;
    s.Image(PngOf(8, 8)).U8(0x02).Sprite(0, 0, 4, 8, 0, 0).Sprite(4, 0, 4, 8, 0, 0);
    s.U8(3).Animation("walk", 10, { 0, 1 }).Animation("idleFront", 20, { 1 }).Animation("walk", 5, { 1, 0x80 });
    SpriteData sheet(s.bytes);
    EXPECT_EQ(sheet.GetAnimations(), (std::vector<std::string> { "walk", "idleFront" }));
    EXPECT_EQ(sheet.GetAnimation("walk"), (std::vector<uint16_t> { 5, 1, 0x80 }));
    EXPECT_TRUE(sheet.HasAnimation("idleFront"));
    EXPECT_FALSE(sheet.HasAnimation("idle"));
    EXPECT_TRUE(sheet.hasFront);
    // Comparing addresses shows that repeated lookups return a reference to the same array, which
    // callers can hold while the sheet lives.
    EXPECT_EQ(&sheet.GetAnimation("walk"), &sheet.GetAnimation("walk")) << "the stored array, not a copy";
    EXPECT_THROW(sheet.GetAnimation("run"), std::out_of_range);
}

TEST_F(SpriteDataTest, FrontIsCaseSensitiveAndASheetWithoutAnimationsShowsSpriteZero)
{
    SheetBytes lower;
    lower.Image(PngOf(8, 8)).U8(0x01).Sprite(0, 0, 8, 8, 0, 0).U8(1).Animation("walkfront", 10, { 0 });
    EXPECT_FALSE(SpriteData(lower.bytes).hasFront);

    SheetBytes none;
    none.Image(PngOf(8, 8)).U8(0x01).Sprite(0, 0, 8, 8, 0, 0).U8(0);
    SpriteData sheet(none.bytes);
    EXPECT_EQ(sheet.GetAnimations(), (std::vector<std::string> { "" }));
    EXPECT_EQ(sheet.GetAnimation(""), (std::vector<uint16_t> { 10, 0 }));
    bool flip = true;
    EXPECT_EQ(&sheet.GetSprite(sheet.GetAnimation(""), 12.3f, flip), &sheet.sprites[0]);
    EXPECT_FALSE(flip);
}

// Time 10 means 0.1 s a frame, so the value counts hundredths of a second. At 0.25 s the third
// entry, 0x81, gives sprite 1 mirrored. At 1.0 s ten frames have passed, and 10 mod 3 = 1 picks
// the second entry.
TEST_F(SpriteDataTest, FrameChoiceLoopsAndMirrors)
{
    SheetBytes s;
    s.Image(PngOf(8, 8))
        .U8(0x42)
        .Sprite(0, 0, 4, 8, 0, 0)
        .Sprite(4, 0, 4, 8, 0, 0)
        .U8(1)
        .Animation("walk", 10, { 0x00, 0x01, 0x81 });
    SpriteData sheet(s.bytes);
    const auto& walk = sheet.GetAnimation("walk");
    struct Case {
        float time;
        int sprite;
        bool flip;
    } cases[] = { { 0, 0, false }, { 0.05f, 0, false }, { 0.15f, 1, false }, { 0.25f, 1, true }, { 0.35f, 0, false },
        { 1.0f, 1, false } };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected result, so a call that left flip alone would
        // fail.
        bool flip = !c.flip;
        EXPECT_EQ(&sheet.GetSprite(walk, c.time, flip), &sheet.sprites[c.sprite]) << c.time;
        EXPECT_EQ(flip, c.flip) << c.time;
    }
}

// Covers an animation with no frames, one with time 0, which must not be divided by, and one whose
// frames point past the single sprite. At 7.5 s "beyond" has passed 75 frames and is at 0x85, yet
// flip still comes back false: a mirror bit counts for nothing without a sprite.
TEST_F(SpriteDataTest, FramesWithNothingToShowGiveNoSprite)
{
    SheetBytes s;
    s.Image(PngOf(8, 8)).U8(0x01).Sprite(0, 0, 8, 8, 0, 0);
    s.U8(3).Animation("empty", 10, {}).Animation("still", 0, { 0 }).Animation("beyond", 10, { 5, 0x85 });
    SpriteData sheet(s.bytes);
    for (const char* name : { "empty", "still", "beyond" })
        for (float t : { 0.0f, 0.1f, 7.5f }) {
            bool flip = true;
            EXPECT_FALSE(sheet.GetSprite(sheet.GetAnimation(name), t, flip)) << name << " at " << t;
            EXPECT_FALSE(flip);
        }
    // Indices outside the list give an empty sprite instead of an exception.
    EXPECT_FALSE(sheet.GetSprite(1));
    EXPECT_FALSE(sheet.GetSprite(-1));
    EXPECT_TRUE(sheet.GetSprite(0));
}

TEST_F(SpriteDataTest, ASheetThatEndsEarlyDoesNotDecode)
{
    SheetBytes s;
    s.Image(PngOf(8, 8))
        .U8(0x42)
        .Sprite(0, 0, 4, 8, 0, 0)
        .Sprite(4, 0, 4, 8, 0, 0)
        .U8(1)
        .Animation("walk", 10, { 0, 1 });
    // Proves the whole sheet valid first, so that the errors below can come from the cut alone.
    EXPECT_NO_THROW(SpriteData { s.bytes });
    // Tries each shorter length from zero up, which puts the cut inside the length, the image, the
    // marker, the sprites and the animation in turn.
    for (size_t n = 0; n < s.bytes.size(); ++n) {
        std::vector<uint8_t> cut(s.bytes.begin(), s.bytes.begin() + static_cast<long>(n));
        EXPECT_THROW(SpriteData { cut }, SpriteDataError) << "cut at " << n;
    }
    auto longer = s.bytes;
    longer.insert(longer.end(), { 1, 2, 3 });
    EXPECT_NO_THROW(SpriteData { longer }) << "bytes after the last record are ignored";
}

TEST_F(SpriteDataTest, LongImagesUseTheThirdLengthByte)
{
    // Incompressible pixels make a PNG well over 64 KiB.
    sprpack::SheetPlan plan;
    sprpack::FrameSpec frame;
    frame.source = "noise";
    frame.image = sprpack::PngImage(200, 200);
    // Seeded with a constant, so the PNG has the same pixels on each run.
    std::mt19937 random(7);
    for (auto& b : frame.image.rgba)
        b = static_cast<uint8_t>(random());
    plan.frames.push_back(frame);
    plan.animations.push_back({ "noise", 10, { 0 }, { false } });
    auto bytes = sprpack::BuildSheet(plan);
    size_t length = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16);
    ASSERT_GT(length, 65536u);
    // 0x89 is the first byte of the PNG signature.
    EXPECT_EQ(bytes[3], 0x89) << "the image starts right after the three length bytes";
    SpriteData sheet(bytes);
    ASSERT_EQ(sheet.sprites.size(), 1u);
    EXPECT_EQ(sheet.GetAnimations(), (std::vector<std::string> { "noise" }));

    // 65,536 itself: a small PNG padded to exactly that length.
    auto png = PngOf(8, 8);
    // The zeros lie after the end of the PNG data, so the image must still decode with them.
    // 65,536 is 0x010000, which makes the length bytes 00 00 01: a reader that dropped the third
    // byte would see an empty image.
    png.resize(65536, 0);
    SheetBytes s;
    s.Image(png).U8(0x01).Sprite(0, 0, 8, 8, 0, 0).U8(0);
    EXPECT_EQ(s.bytes[0], 0x00);
    EXPECT_EQ(s.bytes[1], 0x00);
    EXPECT_EQ(s.bytes[2], 0x01);
    EXPECT_EQ(SpriteData(s.bytes).sprites.size(), 1u);
}

// The marker 0x01 has its scale bits clear, so the sprite takes SpriteData::scale. The sheet
// decoded at 32 keeps that value after the setting changes to 64, and a new decode of the same
// bytes picks up 64.
TEST_F(SpriteDataTest, SettingsAreTakenAtDecodeTime)
{
    SheetBytes s;
    s.Image(PngOf(8, 8)).U8(0x01).Sprite(0, 0, 8, 8, 0, 0).U8(0);
    SpriteData::scale = 32;
    SpriteData::antialiasing = false;
    SpriteData sheet(s.bytes);
    SpriteData::scale = 64;
    SpriteData::antialiasing = true;
    EXPECT_EQ(sheet.sprites[0].pixelsPerUnit, 32);
    EXPECT_EQ(sheet.GetTexture()->Filter(), FilterMode::Point);
    EXPECT_EQ(SpriteData(s.bytes).sprites[0].pixelsPerUnit, 64);
}

// Adds a folder of numbered pictures with differing sizes, which SpriteData reads when it is given
// a path instead of bytes.
class LooseFolder : public SpriteDataTest {
protected:
    void SetUp() override
    {
        SpriteDataTest::SetUp();
        sprpack::PngImage(4, 6).Write(folder / "0.png");
        sprpack::PngImage(8, 2).Write(folder / "1.png");
        sprpack::PngImage(8, 2).Write(folder / "3.png"); // after a gap: not read
    }
    // Replaces any earlier data.txt, so one test can try several contents in a row.
    void WriteData(const std::string& text) { std::ofstream(folder / "data.txt") << text; }
    // Must be declared before folder, whose initializer reads its path; members are built in
    // declaration order.
    test::TempFolder temp { "loose" };
    std::filesystem::path folder = temp.Path();
};

TEST_F(LooseFolder, ReadsNumberedPicturesAndDataLines)
{
    // 129 is 128 + 1, sprite 1 mirrored, the same coding as 0x81 in a sheet. A line with just a
    // name gives an animation with an empty array.
    WriteData("walk 10 0 1 129\nidle\n");
    SpriteData::scale = 50;
    SpriteData sheet(folder);
    // A folder yields 99 sprite slots however few pictures it has, and the slots without one stay
    // empty.
    ASSERT_EQ(sheet.sprites.size(), 99u);
    EXPECT_EQ(sheet.sprites[0].rect, (RectF { 0, 0, 4, 6 }));
    EXPECT_EQ(sheet.sprites[1].pivot, (Vec2 { 0.5f, 0.5f }));
    EXPECT_EQ(sheet.sprites[1].pixelsPerUnit, 50);
    EXPECT_FALSE(sheet.sprites[2]);
    EXPECT_FALSE(sheet.sprites[3]) << "reading stops at the first missing number";
    EXPECT_EQ(sheet.GetAnimations(), (std::vector<std::string> { "walk", "idle" }));
    EXPECT_EQ(sheet.GetAnimation("walk"), (std::vector<uint16_t> { 10, 0, 1, 129 }));
    EXPECT_TRUE(sheet.GetAnimation("idle").empty());
    bool flip = false;
    EXPECT_EQ(&sheet.GetSprite(sheet.GetAnimation("walk"), 0.25f, flip), &sheet.sprites[1]);
    EXPECT_TRUE(flip);
    EXPECT_FALSE(sheet.GetSprite(sheet.GetAnimation("idle"), 0, flip));
}

// No data.txt exists at the first decode. The bad lines then hold a word in place of a number, a
// number above the 16-bit limit of 65,535, and a double space that leaves an empty field.
TEST_F(LooseFolder, MissingDataGivesTheDefaultAnimationAndBadNumbersAreErrors)
{
    EXPECT_EQ(SpriteData(folder).GetAnimations(), (std::vector<std::string> { "" }));
    for (const char* bad : { "walk 10 x\n", "walk 10 70000\n", "walk 10  1\n" }) {
        WriteData(bad);
        EXPECT_THROW(SpriteData { folder }, SpriteDataError) << bad;
    }
}

} // namespace
} // namespace norvash
