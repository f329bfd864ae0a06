#include "engine/platform/sdl/video/PngReader.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace norvash {

namespace {

struct Source {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->bytes.size() - source->at)
        png_error(png, "the picture ends early");
    std::memcpy(out, source->bytes.data() + source->at, length);
    source->at += length;
}

[[noreturn]] void Fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}
void Warn(png_structp, png_const_charp) { }

using Outcome = PngReadResult::Outcome;

struct Reading {
    Source source;
    DecodedImage image;
    std::vector<png_bytep> rows {};
    std::array<uint8_t, 256 * 4> palette {};
    // Read through, but a picture whose pixels SDL2_image reckons its own way.
    bool notTheSame = false;
};

// A palette as RGBA entries, its transparency as their alpha; an index past the palette gives
// transparent black, as SDL2_image gives it.
void ReadPalette(png_structp png, png_infop info, std::array<uint8_t, 256 * 4>& entries)
{
    entries.fill(0);
    png_colorp palette = nullptr;
    int size = 0;
    png_get_PLTE(png, info, &palette, &size);
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (!png_get_tRNS(png, info, &alpha, &alphas, nullptr) || !alpha)
        alphas = 0;
    for (int i = 0; i < std::min(size, 256); ++i) {
        entries[i * 4] = palette[i].red;
        entries[i * 4 + 1] = palette[i].green;
        entries[i * 4 + 2] = palette[i].blue;
        entries[i * 4 + 3] = i < alphas ? alpha[i] : 255;
    }
}

// The reading proper; libpng jumps out of it on an error, so it holds nothing that owns memory
// (the pixels and the row pointers belong to the caller's Reading).
[[gnu::noinline]] Outcome ReadInto(png_structp png, png_infop info, Reading& r)
{
    png_set_read_fn(png, &r.source, ReadFromMemory);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    // SDL2_image keeps a grey or colour picture's transparent colour as a colour key of its
    // own reckoning rather than as alpha. The picture is still read through, so that SDL2_image
    // is only handed one that libpng reads to its last row.
    if (png_get_valid(png, info, PNG_INFO_tRNS) && colour != PNG_COLOR_TYPE_PALETTE)
        r.notTheSame = true;
    // The transformations SDL2_image asks libpng for, then grey to colour and an opaque alpha
    // where there is none, as its conversion to RGBA gives. A palette picture is read as one
    // index a pixel and looked up here.
    const bool indexed = colour == PNG_COLOR_TYPE_PALETTE;
    png_set_strip_16(png);
    png_set_packing(png);
    if (indexed) {
        ReadPalette(png, info, r.palette);
    } else {
        png_set_expand(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t readBytes = indexed ? width : rowBytes;
    if (width == 0 || height == 0 || png_get_rowbytes(png, info) != readBytes)
        return Outcome::Failed;
    r.image.width = static_cast<int>(width);
    r.image.height = static_cast<int>(height);
    r.image.rgba.resize(rowBytes * height);
    // The indices go in the last quarter of each row's pixels and are looked up from the left,
    // so that no entry overwrites an index not yet looked up.
    r.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        r.rows[y] = r.image.rgba.data() + y * rowBytes + (rowBytes - readBytes);
    png_read_image(png, r.rows.data());
    if (indexed)
        for (png_uint_32 y = 0; y < height; ++y) {
            uint8_t* row = r.image.rgba.data() + y * rowBytes;
            const uint8_t* index = row + (rowBytes - readBytes);
            for (png_uint_32 x = 0; x < width; ++x)
                std::memcpy(row + x * 4, &r.palette[index[x] * 4], 4);
        }
    // The chunks after the pixels are not read, as SDL2_image does not read them: a fault there
    // does not fail the picture.
    return r.notTheSame ? Outcome::NotTheSame : Outcome::Decoded;
}

// Where libpng's error jump lands.
Outcome Read(png_structp png, png_infop info, Reading& r)
{
    if (setjmp(png_jmpbuf(png)))
        return Outcome::Failed;
    return ReadInto(png, info, r);
}

} // namespace

PngReadResult ReadPng(std::span<const uint8_t> bytes)
{
    PngReadResult result;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return result;
    }
    Reading reading;
    reading.source.bytes = bytes;
    result.outcome = Read(png, info, reading);
    png_destroy_read_struct(&png, &info, nullptr);
    if (result.outcome == Outcome::Decoded)
        result.image = std::move(reading.image);
    return result;
}

} // namespace norvash
