/*
 * Converts between PNG files and RGBA8 pixels in memory through libpng. Reading and encoding share
 * one error handler, which stores libpng's message and jumps back to the setjmp of the running
 * method; there the libpng structs are freed and the failure becomes an exception. Writing a file
 * encodes the whole picture in memory first.
 */
#include "tools/sprpack/PngImage.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace norvash::sprpack {

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Passed instead of a null pointer, for which libpng would fall back to its stdio flush and take
// the vector for a FILE.
void FlushNothing(png_structp) { }

// libpng must not get control back from its error handler, so this ends in a jump, after saving
// the message for the exception.
[[noreturn]] void Fail(png_structp png, png_const_charp message)
{
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    png_longjmp(png, 1);
}

void Warn(png_structp, png_const_charp) { }

} // namespace

PngImage PngImage::Read(const std::filesystem::path& file)
{
    std::unique_ptr<FILE, FileCloser> f(std::fopen(file.c_str(), "rb"));
    if (!f)
        throw std::runtime_error(file.string() + ": cannot open");
    uint8_t signature[8] = {};
    if (std::fread(signature, 1, 8, f.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        throw std::runtime_error(file.string() + ": not a PNG file");

    std::string error;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, Fail, Warn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw std::runtime_error("out of memory");
    }
    PngImage image;
    std::vector<png_bytep> rows;
    // Later libpng errors land here. The string, image and row list are declared above this point
    // so that the jump skips no destructors.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error(file.string() + ": " + error);
    }
    png_init_io(png, f.get());
    // The signature check has already consumed these eight bytes.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    // Brings every colour type to four 8-bit channels: palettes and low-depth gray are expanded,
    // 16-bit samples cut to 8, and opaque alpha added where there is none. png_read_update_info
    // must follow these calls to apply them.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.rgba.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    // The rows point straight into image.rgba, which must not be resized until reading ends.
    rows.resize(image.height);
    for (int y = 0; y < image.height; ++y)
        rows[y] = image.At(0, y);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

std::vector<uint8_t> PngImage::Encode(Filters filters) const
{
    std::string error;
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, Fail, Warn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("out of memory");
    }
    std::vector<png_bytep> rows(height);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed: " + error);
    }
    png_set_write_fn(png, &out, WriteToVector, FlushNothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    if (filters == Filters::None) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_set_compression_level(png, 9);
    }
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(At(0, y));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void PngImage::Write(const std::filesystem::path& file) const
{
    // Encoding comes before opening, so a failed encoding leaves an existing file untouched.
    auto bytes = Encode();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one test covers them
    // too.
    if (!out.flush())
        throw std::runtime_error(file.string() + ": cannot write");
}

} // namespace norvash::sprpack
