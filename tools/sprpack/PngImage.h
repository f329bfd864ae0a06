#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace norvash::sprpack {

// An RGBA8 picture with rows from the top down, read and written with libpng.
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    PngImage() = default;
    PngImage(int w, int h)
        : width(w)
        , height(h)
        , rgba(static_cast<size_t>(w) * h * 4, 0)
    { }
    uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }

    // Throws std::runtime_error naming the file when it cannot be read or is not a PNG.
    static PngImage Read(const std::filesystem::path& file);
    // How rows are filtered before compression: libpng's choice per row, or none at all (at the
    // strongest compression), which suits flat colours and decodes with nothing to undo.
    enum class Filters { Adaptive, None };
    // The encoded PNG file.
    std::vector<uint8_t> Encode(Filters filters = Filters::Adaptive) const;
    // Writes the encoded file; throws std::runtime_error when it cannot.
    void Write(const std::filesystem::path& file) const;
};

} // namespace norvash::sprpack
