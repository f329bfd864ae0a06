// The sheet tool, run as the artists run it.
#include "assets/SpriteData.h"
#include "tests/engine/http/nginx/NginxServer.h"
#include "tools/sprpack/PngImage.h"
#include "tools/sprpack/SheetBuilder.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sys/wait.h>

namespace norvash {
namespace {

namespace fs = std::filesystem;

// Runs the sheet tool as a separate process in a temporary folder and judges it by its exit
// status, its printed output and the file it leaves behind. A test writes frames and JSON into the
// folder, runs the tool there, then reads the sheet back, and the packing tests decode it with
// SpriteData so that writer and reader are checked against each other. Status 0 means done, 1
// refused input and 2 wrong usage. SheetBuilderTest alone calls the builder in this process, to
// compare the encodings byte for byte.
struct RunResult {
    int status = -1;
    std::string output; // standard output and error together
};

class SprPackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tool = NORVASH_SPRPACK;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a missing tool is
        // reported once, by its path.
        ASSERT_TRUE(fs::exists(tool)) << tool;
        dir = test::NginxServer::MakeTempFolder("sprpack");
    }
    void TearDown() override { fs::remove_all(dir); }

    // The arguments go through the shell unquoted, so spaces separate them, and relative paths in
    // them are resolved inside the test's folder.
    RunResult Run(const std::string& args) const
    {
        std::string command = "cd '" + dir.string() + "' && '" + tool.string() + "' " + args + " 2>&1";
        RunResult result;
        FILE* pipe = popen(command.c_str(), "r");
        std::array<char, 512> buffer;
        // Reads until the tool closes its output. Waiting in pclose first could hang, as a tool
        // with a full pipe would never finish.
        while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
            result.output.append(buffer.data(), n);
        int status = pclose(pipe);
        // pclose gives a wait status, not an exit code. It stays -1 after an abnormal end, so that
        // never passes for one of the expected codes.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
    // Writes an opaque white PNG, since all four channels are 255, and creates the folders its
    // path needs.
    void Frame(const fs::path& file, int w, int h) const
    {
        fs::create_directories((dir / file).parent_path());
        sprpack::PngImage img(w, h);
        img.rgba.assign(img.rgba.size(), 255);
        img.Write(dir / file);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool starts.
    void Text(const fs::path& file, const std::string& text) const { std::ofstream(dir / file) << text; }
    // A file that can't be opened gives an empty vector, so callers check the tool's status before
    // they index the bytes.
    std::vector<uint8_t> Bytes(const fs::path& file) const
    {
        std::ifstream in(dir / file, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), {} };
    }

    fs::path tool;
    fs::path dir;
};

TEST_F(SprPackTest, PacksAFolderOfFramesWithAnimations)
{
    Frame("walk/0.png", 16, 32);
    Frame("walk/1.png", 16, 32);
    Frame("walk/2.png", 8, 8);
    Text("walk.json", R"({"pixelsPerUnit": 16, "pivot": [0.5, 0.0625],
        "animations": [{"name": "walk", "time": 10, "frames": [0, 1, {"sprite": 1, "mirror": true}]},
                       {"name": "idleFront", "time": 25, "frames": [2]}]})");
    RunResult r = Run("-o walk.spr --anim walk.json walk");
    ASSERT_EQ(r.status, 0) << r.output;

    SpriteData sheet(Bytes("walk.spr"));
    ASSERT_EQ(sheet.sprites.size(), 3u);
    EXPECT_EQ(sheet.sprites[0].rect.width, 16);
    EXPECT_EQ(sheet.sprites[0].rect.height, 32);
    EXPECT_EQ(sheet.sprites[0].pixelsPerUnit, 16);
    EXPECT_FLOAT_EQ(sheet.sprites[0].pivot.x, 0.5f);
    EXPECT_FLOAT_EQ(sheet.sprites[0].pivot.y, 0.0625f);
    // Frames 0 and 1 have the same size, so their rectangles can differ only in position.
    EXPECT_NE(sheet.sprites[0].rect, sheet.sprites[1].rect) << "frames do not overlap";
    EXPECT_EQ(sheet.GetAnimations(), (std::vector<std::string> { "walk", "idleFront" }));
    // The time comes first, then the frames; a mirrored frame has 0x80 set, so sprite 1 mirrored
    // is 0x81.
    EXPECT_EQ(sheet.GetAnimation("walk"), (std::vector<uint16_t> { 10, 0, 1, 0x81 }));
    EXPECT_TRUE(sheet.hasFront);

    RunResult info = Run("--info walk.spr");
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("pixels per unit: 16"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("sprites: 3"), std::string::npos) << info.output;
    // The offsets are the pivot in pixels, with y taken from the top: -0.5 * 16 = -8 and -(1 -
    // 0.0625) * 32 = -30.
    EXPECT_NE(info.output.find("w 16 h 32 px -8 py -30"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("\"walk\": time 10, frames 0 1 1m"), std::string::npos) << info.output;
}

TEST_F(SprPackTest, PacksAListOfFilesAtTheChosenScale)
{
    Frame("a.png", 4, 4);
    Frame("b.png", 4, 4);
    // The marker holds the scale in its top two bits and the sprite count in the lower six: two
    // sprites at 16 give 0x40 + 2 = 0x42. Six bits are also why a sheet stops at 63 sprites.
    for (auto [ppu, marker] : { std::pair { "128", 0xC2 }, { "16", 0x42 }, { "scale", 0x02 } }) {
        RunResult r = Run(std::string("-o s.spr --ppu ") + ppu + " a.png b.png");
        ASSERT_EQ(r.status, 0) << r.output;
        auto bytes = Bytes("s.spr");
        // The picture's length takes three bytes, lowest first, and the marker follows the picture
        // directly.
        size_t length = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16);
        EXPECT_EQ(bytes[3 + length], marker) << ppu;
        EXPECT_EQ(SpriteData(bytes).GetAnimations(), (std::vector<std::string> { "" }));
    }
}

TEST_F(SprPackTest, BadInputGetsAClearErrorAndNoFile)
{
    Frame("gap/0.png", 4, 4);
    Frame("gap/2.png", 4, 4);
    // One frame over the limit of 63.
    for (int i = 0; i < 64; ++i)
        Frame("many/" + std::to_string(i) + ".png", 2, 2);
    Frame("one/0.png", 4, 4);
    // One byte over the longest name, as the sheet stores a name's length in a single byte.
    Text("longname.json", R"({"animations": [{"name": ")" + std::string(256, 'x') + R"(", "frames": [0]}]})");
    Text("badframe.json", R"({"animations": [{"name": "walk", "frames": [0, 3]}]})");
    Text("broken.json", R"({"animations": [)");
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        { "gap", "frame 1.png is missing" },
        { "one/0.png nothere.png", "nothere.png is missing" },
        { "many", "at most 63 sprites" },
        { "--anim longname.json one", "longer than 255 bytes" },
        { "--anim badframe.json one", "frame 3 is missing" },
        { "--anim broken.json one", "broken.json" },
        { "--ppu 32 one", "16, 128 or \"scale\"" },
    };
    for (const auto& c : cases) {
        RunResult r = Run("-o out.spr " + c.args);
        EXPECT_EQ(r.status, 1) << c.args << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << ": " << r.output;
        // The cases share one output name, so a sheet left by an earlier case would fail the later
        // ones too. The .part file must not stay behind either.
        EXPECT_FALSE(fs::exists(dir / "out.spr")) << c.args;
        EXPECT_FALSE(fs::exists(dir / "out.spr.part")) << c.args;
    }
    EXPECT_EQ(Run("").status, 2) << "no arguments is a usage error";
}

// A three-byte length ends just below 16 MiB, at 16,777,215. The raw texels here take 2100 * 2100
// * 4 = 17,640,000 bytes, and random data does not shrink.
TEST_F(SprPackTest, RefusesAnImageOver16MiB)
{
    // Incompressible noise: 2100 x 2100 texels encode to more than 16 MiB.
    sprpack::PngImage noise(2100, 2100);
    // The fixed seed gives the same picture on each run.
    std::mt19937 random(1);
    for (size_t i = 0; i < noise.rgba.size(); i += 4) {
        uint32_t v = random();
        std::memcpy(&noise.rgba[i], &v, 4);
    }
    noise.Write(dir / "noise.png");
    RunResult r = Run("-o big.spr noise.png");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("16 MiB"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir / "big.spr"));
}

// A sheet keeps the smaller of its picture's two encodings: without row filters (flat colours,
// as drawn art has, which also decode with nothing to undo) or with libpng's own (gradients,
// photographs). Either way the picture is the same.
TEST(SheetBuilderTest, KeepsTheSmallerEncodingOfThePicture)
{
    sprpack::PngImage flat(64, 48), gradient(64, 48);
    std::mt19937 random(7);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // Tiles of 16 by 12 pixels alternate between two shades: x = 20, y = 0 gives 1 + 0,
            // which is odd, so 40.
            const uint8_t shade = (x / 16 + y / 12) % 2 ? 40 : 200;
            std::memcpy(flat.At(x, y), std::array<uint8_t, 4> { shade, 90, 30, 255 }.data(), 4);
            // Sums over 255 wrap in the byte: x = 63, y = 47 gives 299, stored as 43. The small
            // random part keeps the third channel from being perfectly regular.
            const uint8_t a = uint8_t(x * 4 + y), b = uint8_t(y * 5 + x / 2), c = uint8_t(x * y + random() % 3);
            std::memcpy(gradient.At(x, y), std::array<uint8_t, 4> { a, b, c, 255 }.data(), 4);
        }
    for (const auto* image : { &flat, &gradient }) {
        sprpack::SheetPlan plan;
        plan.frames.push_back({ "frame", *image, 32, 24 });
        const std::vector<uint8_t> sheet = sprpack::BuildSheet(plan);
        const size_t length = sheet[0] | (sheet[1] << 8) | (sheet[2] << 16);
        const size_t smaller = std::min(image->Encode().size(), image->Encode(sprpack::PngImage::Filters::None).size());
        EXPECT_EQ(length, smaller);
        SpriteData decoded(sheet);
        ASSERT_TRUE(decoded.GetTexture());
        // The texture counts rows from the bottom and PngImage from the top, so row 47 of 48 is
        // the image's row 0.
        const Color corner = decoded.GetTexture()->GetPixel(5, 47);
        EXPECT_NEAR(corner.r * 255, image->At(5, 0)[0], 0.5);
        EXPECT_NEAR(corner.g * 255, image->At(5, 0)[1], 0.5);
    }
    // These two checks show that each picture favours a different encoding. Without them the loop
    // could pass with a builder that always used the same one.
    EXPECT_LT(flat.Encode(sprpack::PngImage::Filters::None).size(), flat.Encode().size());
    EXPECT_LT(gradient.Encode().size(), gradient.Encode(sprpack::PngImage::Filters::None).size());
}

TEST_F(SprPackTest, InfoRefusesATruncatedSheet)
{
    Frame("a.png", 4, 4);
    // Must succeed before the cut below: with no sheet the vector would be empty, and size() - 2
    // would wrap to a huge number.
    ASSERT_EQ(Run("-o a.spr a.png").status, 0);
    auto bytes = Bytes("a.spr");
    // The cut falls behind the picture, in the data after it, so the picture itself is still whole
    // and the reader has to notice the end later on.
    bytes.resize(bytes.size() - 2);
    std::ofstream(dir / "cut.spr", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    RunResult r = Run("--info cut.spr");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("ends early"), std::string::npos) << r.output;
}

} // namespace
} // namespace norvash
