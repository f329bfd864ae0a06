/*
 * Turns yes-or-no shape tests into smooth-edged pixels in an image, and writes text to files
 * unchanged.
 */
#include "tools/sprpack/ArtCanvas.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

namespace norvash::sprpack {

void Paint(PngImage& img, const Shape& inside, Rgba colour)
{
    constexpr int kSamples = 4;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    hits += inside(x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples);
            // Over a transparent texel, no hits would make outA zero, and the mix below would
            // divide by it.
            if (!hits)
                continue;
            // An opaque colour with 8 of 16 samples inside gives cover 0.5. Over a transparent
            // texel outA is then 0.5, and dividing by it keeps the colour at full strength.
            float cover = colour.a * hits / float(kSamples * kSamples);
            uint8_t* p = img.At(x, y);
            float dstA = p[3] / 255.0f;
            float outA = cover + dstA * (1 - cover);
            auto mix = [&](float src, uint8_t dst) {
                return static_cast<uint8_t>(
                    std::lround((src * cover + dst / 255.0f * dstA * (1 - cover)) / outA * 255));
            };
            p[0] = mix(colour.r, p[0]);
            p[1] = mix(colour.g, p[1]);
            p[2] = mix(colour.b, p[2]);
            p[3] = static_cast<uint8_t>(std::lround(outA * 255));
        }
}

void WriteText(const std::filesystem::path& file, std::string_view text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
        throw std::runtime_error(file.string() + ": cannot write");
}

} // namespace norvash::sprpack
