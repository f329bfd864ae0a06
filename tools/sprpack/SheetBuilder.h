#pragma once

#include "tools/sprpack/PngImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace norvash::sprpack {

// Which pixels-per-unit the sheet's marker selects: the client's scale setting, 16 or 128.
enum class UnitScale { Setting, Sixteen, OneTwentyEight };

struct FrameSpec {
    std::string source; // for error messages
    PngImage image;
    // The pivot in pixels from the frame's top-left corner, y growing downward.
    int pivotX = 0;
    int pivotY = 0;
};

struct AnimationSpec {
    std::string name;
    int time = 10; // hundredths of a second per frame
    std::vector<int> sprites;
    std::vector<bool> mirrored;
};

struct SheetPlan {
    std::vector<FrameSpec> frames;
    std::vector<AnimationSpec> animations;
    UnitScale unitScale = UnitScale::Setting;
};

// Packs the frames into one image and writes the sheet's bytes. Throws std::runtime_error with
// a message naming what is wrong when the input cannot make a valid sheet.
std::vector<uint8_t> BuildSheet(const SheetPlan& plan);

// A human-readable description of a sheet's bytes; throws std::runtime_error when they are not
// a complete sheet.
std::string DescribeSheet(const std::vector<uint8_t>& sheet);

} // namespace norvash::sprpack
