// sprpack: packs PNG frames and an animation description into a sprite sheet (".spr"), and
// describes existing sheets. See the README for the file formats.
#include "tools/sprpack/SheetBuilder.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace norvash::sprpack;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error(file.string() + ": cannot open");
    // Stream buffer iterators deliver the bytes raw, without skipping whitespace.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool AllDigits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The frames of a folder: 0.png, 1.png, ... with no number missing.
std::vector<fs::path> NumberedFrames(const fs::path& folder)
{
    // The map orders by number, so 10.png comes after 9.png, which a sort by name would not give.
    std::map<long, fs::path> numbered;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::path& p = entry.path();
        // Other files are skipped without an error. The limit of six digits keeps std::stol within
        // range.
        if (p.extension() != ".png" || !AllDigits(p.stem().string()) || p.stem().string().size() > 6)
            continue;
        // Names such as 1.png and 01.png share a number, and emplace keeps whichever the directory
        // iterator delivers first.
        numbered.emplace(std::stol(p.stem().string()), p);
    }
    if (numbered.empty())
        throw std::runtime_error(folder.string() + ": no numbered frames (0.png, 1.png, ...)");
    std::vector<fs::path> frames;
    long expected = 0;
    for (const auto& [n, p] : numbered) {
        // With 0.png, 1.png and 3.png the loop stops at 3 and reports 2.png. A folder that starts
        // at 1.png is reported as missing 0.png.
        if (n != expected)
            throw std::runtime_error(folder.string() + ": frame " + std::to_string(expected) + ".png is missing");
        frames.push_back(p);
        ++expected;
    }
    return frames;
}

// Serves both the JSON description and --ppu. The number must be a JSON integer, so 16.0 is
// refused.
UnitScale ParseUnitScale(const nlohmann::json& j)
{
    if (j.is_number_integer() && j.get<int>() == 16)
        return UnitScale::Sixteen;
    if (j.is_number_integer() && j.get<int>() == 128)
        return UnitScale::OneTwentyEight;
    if (j.is_string() && j.get<std::string>() == "scale")
        return UnitScale::Setting;
    throw std::runtime_error("pixels per unit must be 16, 128 or \"scale\", got " + j.dump());
}

// The optionals tell an absent setting from a given one, so Pack can apply its defaults and let
// the command line override.
struct Description {
    std::optional<UnitScale> unitScale;
    std::optional<std::pair<double, double>> pivot;
    std::vector<AnimationSpec> animations;
};

Description ReadDescription(const fs::path& file)
{
    auto bytes = ReadAll(file);
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception& e) {
        // Rethrown because the parser's message does not name the file.
        throw std::runtime_error(file.string() + ": " + e.what());
    }
    // Returns the exception instead of throwing it, so that each use reads as a throw.
    auto fail = [&](const std::string& what) { return std::runtime_error(file.string() + ": " + what); };
    if (!j.is_object())
        throw fail("expected an object with \"animations\"");
    Description d;
    if (j.contains("pixelsPerUnit"))
        d.unitScale = ParseUnitScale(j["pixelsPerUnit"]);
    if (j.contains("pivot")) {
        const auto& p = j["pivot"];
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
            throw fail("\"pivot\" must be [x, y] fractions of the frame");
        d.pivot = { { p[0].get<double>(), p[1].get<double>() } };
    }
    // A description may set only the scale or the pivot. The sheet then has no animations.
    if (!j.contains("animations"))
        return d;
    if (!j["animations"].is_array())
        throw fail("\"animations\" must be an array");
    for (const auto& a : j["animations"]) {
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string())
            throw fail("each animation needs a \"name\"");
        AnimationSpec plan;
        plan.name = a["name"].get<std::string>();
        std::string what = "animation \"" + plan.name + "\": ";
        if (a.contains("time")) {
            if (!a["time"].is_number_integer())
                throw fail(what + "\"time\" must be an integer number of hundredths");
            // Only the type is checked here; BuildSheet enforces the range 0 to 255, and that each
            // sprite number exists.
            plan.time = a["time"].get<int>();
        }
        if (!a.contains("frames") || !a["frames"].is_array())
            throw fail(what + "\"frames\" must be an array");
        for (const auto& f : a["frames"]) {
            // Both branches push to sprites and mirrored together, because the two lists are
            // matched by index.
            if (f.is_number_integer()) {
                plan.sprites.push_back(f.get<int>());
                plan.mirrored.push_back(false);
            } else if (f.is_object() && f.contains("sprite") && f["sprite"].is_number_integer()) {
                plan.sprites.push_back(f["sprite"].get<int>());
                plan.mirrored.push_back(f.value("mirror", false));
            } else {
                throw fail(what + "a frame is a sprite number or {\"sprite\": n, \"mirror\": true}, got " + f.dump());
            }
        }
        d.animations.push_back(std::move(plan));
    }
    return d;
}

// Settings given on the command line win over the description, which wins over the defaults. The
// order of files fixes the sprite numbers that animations use.
int Pack(const std::vector<std::string>& inputs, const std::string& output, const std::string& animFile,
    const std::string& ppu, const std::string& pivotText)
{
    std::vector<fs::path> files;
    // Only a single folder is searched for numbered frames. A list of files keeps its given order,
    // whatever the names.
    if (inputs.size() == 1 && fs::is_directory(inputs[0]))
        files = NumberedFrames(inputs[0]);
    else
        for (const auto& i : inputs)
            files.emplace_back(i);
    if (files.empty())
        throw std::runtime_error("no frames given");

    Description d;
    if (!animFile.empty())
        d = ReadDescription(animFile);
    SheetPlan plan;
    plan.unitScale = d.unitScale.value_or(UnitScale::Setting);
    // The bare word scale is not valid JSON, so it is wrapped by hand. With exceptions off, other
    // unparsable text becomes a discarded value, which ParseUnitScale rejects with its own
    // message.
    if (!ppu.empty())
        plan.unitScale
            = ParseUnitScale(ppu == "scale" ? nlohmann::json("scale") : nlohmann::json::parse(ppu, nullptr, false));
    auto pivot = d.pivot.value_or(std::pair { 0.5, 0.5 });
    if (!pivotText.empty()) {
        double x = 0, y = 0;
        if (std::sscanf(pivotText.c_str(), "%lf,%lf", &x, &y) != 2)
            throw std::runtime_error("--pivot takes X,Y fractions of the frame, got " + pivotText);
        pivot = { x, y };
    }
    plan.animations = std::move(d.animations);
    // BuildSheet checks this as well, but failing here avoids decoding a long list of images
    // first.
    if (files.size() > 63)
        throw std::runtime_error("a sheet holds at most 63 sprites, got " + std::to_string(files.size()));
    for (const auto& f : files) {
        if (!fs::exists(f))
            throw std::runtime_error("frame " + f.string() + " is missing");
        FrameSpec frame;
        frame.source = f.string();
        frame.image = PngImage::Read(f);
        // The pivot as a fraction with y up, turned into texels from the top-left corner.
        frame.pivotX = static_cast<int>(std::lround(pivot.first * frame.image.width));
        // The input counts y from the bottom: 0.25 of a 64-texel frame becomes 0.75 * 64 = 48 from
        // the top. Halves round away from zero, so 0.5 of 15 gives 8.
        frame.pivotY = static_cast<int>(std::lround((1 - pivot.second) * frame.image.height));
        plan.frames.push_back(std::move(frame));
    }

    // Runs before any output file is opened, so an invalid plan leaves the disk untouched.
    auto sheet = BuildSheet(plan);
    // Written beside the target and renamed, so a failure never leaves a partial sheet.
    fs::path target(output);
    // The suffix keeps the temporary file in the target's folder, so the rename does not cross
    // file systems.
    fs::path temp = target;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(sheet.data()), static_cast<std::streamsize>(sheet.size()));
        if (!out.flush()) {
            // The error code overload does not throw, so a failed removal cannot hide the write
            // error.
            std::error_code ec;
            fs::remove(temp, ec);
            throw std::runtime_error(output + ": cannot write");
        }
    }
    // The stream's block has ended by now, so the file is closed before it is renamed.
    fs::rename(temp, target);
    return 0;
}

} // namespace

// Parsing and work have separate try blocks because they end in different statuses: 2 for a bad
// command line, 1 for a failure with the files.
int main(int argc, char** argv)
{
    CLI::App app { "Packs PNG frames and an animation description into a sprite sheet (.spr)" };
    std::string info, output, anim, ppu, pivot;
    std::vector<std::string> inputs;
    app.add_option("--info", info, "Describe an existing sheet: image, sprites, animations");
    app.add_option("-o,--output", output, "The sheet to write");
    app.add_option("-a,--anim", anim, "Animation description (JSON)");
    app.add_option("--ppu", ppu, "Pixels per unit: 16, 128 or scale (the client's setting; the default)");
    app.add_option("--pivot", pivot, "Pivot of every frame as X,Y fractions, 0,0 bottom-left (default 0.5,0.5)");
    app.add_option("frames", inputs, "A folder of numbered frames (0.png, 1.png, ...) or a list of PNG files");
    app.set_version_flag("--version", std::string("sprpack ") + NORVASH_VERSION);
    app.footer("Exit status: 0 done, 1 a file could not be read or written or is not valid, 2 a bad command "
               "line.\nExample: sprpack -o walk.spr --anim walk.json frames/");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also reports --help and --version by throwing a ParseError. Their exit code is 0,
        // and other codes are folded into 2.
        return app.exit(e) == 0 ? 0 : 2;
    }

    try {
        // With --info the packing options are ignored.
        if (!info.empty()) {
            std::cout << DescribeSheet(ReadAll(info));
            return 0;
        }
        // Checked by hand rather than marked as required, because --info works without either.
        if (output.empty() || inputs.empty()) {
            std::cerr << "sprpack: give -o OUT.spr and the frames, or --info FILE.spr (see --help)\n";
            return 2;
        }
        return Pack(inputs, output, anim, ppu, pivot);
    } catch (const std::exception& e) {
        std::cerr << "sprpack: " << e.what() << "\n";
        return 1;
    }
}
