#pragma once

#include "tools/sprpack/PngImage.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace norvash::sprpack {

// The drawing shared by the programs that make pictures at build time: shapes given as
// inside-tests, painted with 4 x 4 coverage samples per texel so that their edges are smooth at
// any size.

// A straight (not premultiplied) colour, each channel from 0 to 1.
struct Rgba {
    float r, g, b, a = 1.0f;
};

// Whether a point (in texel units, y down) lies inside a shape.
using Shape = std::function<bool(float x, float y)>;

// Blends colour over every texel in proportion to how much of it the shape covers.
void Paint(PngImage& img, const Shape& inside, Rgba colour);

// Writes text to file as it is; throws std::runtime_error when it cannot.
void WriteText(const std::filesystem::path& file, std::string_view text);

} // namespace norvash::sprpack
