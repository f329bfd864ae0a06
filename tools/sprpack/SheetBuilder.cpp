/*
 * Builds a sprite sheet as one byte string and describes such a string as text. Building checks
 * the plan, packs the frames into one atlas, encodes it as PNG and appends the sprite and
 * animation tables; describing walks the same fields in the same order. The layout is a 3-byte
 * image length, the image, a marker byte, 12 bytes per sprite, then an animation count and the
 * animations. Multi-byte numbers outside the image are little-endian, so a change to a field on
 * one side needs the same change on the other.
 */
#include "tools/sprpack/SheetBuilder.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <sstream>
#include <stdexcept>

namespace norvash::sprpack {

namespace {

// The largest length that the three bytes in front of the image can hold.
constexpr size_t kMaxImageBytes = 0xFFFFFF;
// The count shares the marker byte with the unit scale, which leaves it six bits.
constexpr int kMaxSprites = 63;
constexpr int kPadding = 1; // transparent texels between frames, so filtering never bleeds

struct Placement {
    int x = 0;
    int y = 0;
};

// Shelf packing of the frames, tallest first, into the narrowest power-of-two width that holds
// the widest frame and about the square root of the total area.
std::vector<Placement> Pack(const std::vector<FrameSpec>& frames, int& width, int& height)
{
    // Each frame is counted with its padding. Four 10 x 10 frames give 4 * 11 * 11 = 484, so the
    // width doubles past 16 (256) to 32 (1024). They land at x 0, 11 and 22, and the fourth starts
    // a new shelf at y 11, for a height of 21. With no frames the atlas is 1 x 1.
    long area = 0;
    int widest = 1;
    for (const auto& f : frames) {
        area += static_cast<long>(f.image.width + kPadding) * (f.image.height + kPadding);
        widest = std::max(widest, f.image.width);
    }
    width = 1;
    while (width < widest || static_cast<long>(width) * width < area)
        width *= 2;

    std::vector<size_t> byHeight(frames.size());
    std::iota(byHeight.begin(), byHeight.end(), 0);
    // Stable, so frames of equal height keep the plan's order and the same plan packs the same way
    // each time.
    std::stable_sort(byHeight.begin(), byHeight.end(),
        [&](size_t a, size_t b) { return frames[a].image.height > frames[b].image.height; });

    // Indexed by the frame's number in the plan, not by packing order, because animations refer to
    // sprites by that number.
    std::vector<Placement> placed(frames.size());
    int x = 0, y = 0, shelf = 0;
    for (size_t i : byHeight) {
        const auto& img = frames[i].image;
        // No padding is needed at the right edge: a frame at x 22 that is 10 wide still fits a
        // width of 32.
        if (x > 0 && x + img.width > width) {
            y += shelf + kPadding;
            x = 0;
            shelf = 0;
        }
        placed[i] = { x, y };
        x += img.width + kPadding;
        shelf = std::max(shelf, img.height);
    }
    height = std::max(1, y + shelf);
    return placed;
}

// Low byte first. Higher bits are dropped silently, so callers check the range beforehand.
void PutU16(std::vector<uint8_t>& out, int v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void CheckU16(int v, const std::string& what)
{
    if (v < 0 || v > 0xFFFF)
        throw std::runtime_error(what + " " + std::to_string(v) + " does not fit in 16 bits");
}

void CheckS16(int v, const std::string& what)
{
    if (v < -32768 || v > 32767)
        throw std::runtime_error(what + " " + std::to_string(v) + " does not fit in 16 bits");
}

// Runs before anything is packed or written, because the later casts to one byte would cut off
// larger values without an error. Sprite numbers end up below 63, which leaves the top bit of a
// frame byte free for the mirror flag.
void Validate(const SheetPlan& plan)
{
    if (plan.frames.size() > kMaxSprites)
        throw std::runtime_error("a sheet holds at most " + std::to_string(kMaxSprites) + " sprites, got "
            + std::to_string(plan.frames.size()));
    if (plan.animations.size() > 255)
        throw std::runtime_error("a sheet holds at most 255 animations, got " + std::to_string(plan.animations.size()));
    for (const auto& f : plan.frames)
        if (f.image.width <= 0 || f.image.height <= 0)
            throw std::runtime_error(f.source + ": empty image");
    for (const auto& a : plan.animations) {
        std::string what = "animation \"" + a.name + "\"";
        if (a.name.size() > 255)
            throw std::runtime_error("animation name longer than 255 bytes: \"" + a.name.substr(0, 40) + "...\"");
        if (a.time < 0 || a.time > 255)
            throw std::runtime_error(what + ": frame time " + std::to_string(a.time) + " is not 0 to 255 hundredths");
        if (a.sprites.size() > 255)
            throw std::runtime_error(what + ": more than 255 frames");
        for (int s : a.sprites)
            if (s < 0 || static_cast<size_t>(s) >= plan.frames.size())
                throw std::runtime_error(what + ": frame " + std::to_string(s) + " is missing (the sheet has "
                    + std::to_string(plan.frames.size()) + " sprites)");
    }
}

// Reads a sheet field by field for the description; fails on a short sheet.
struct Cursor {
    const std::vector<uint8_t>& bytes;
    size_t pos = 0;
    // The subtraction cannot wrap, because pos moves only after a successful Need and so never
    // passes the end. Code that advances pos itself must call Need first.
    void Need(size_t n) const
    {
        if (bytes.size() - pos < n)
            throw std::runtime_error("sheet ends early at offset " + std::to_string(pos));
    }
    int U8()
    {
        Need(1);
        return bytes[pos++];
    }
    int U16()
    {
        Need(2);
        int v = bytes[pos] | (bytes[pos + 1] << 8);
        pos += 2;
        return v;
    }
    // Reinterprets the 16 bits as signed: 0xFFF0 comes back as -16.
    int S16() { return static_cast<int16_t>(U16()); }
};

std::string ImageKind(const uint8_t* p, size_t n)
{
    static const uint8_t png[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    // A PNG opens with its signature and the IHDR chunk, whose big-endian width and height sit at
    // offsets 16 and 20, hence the minimum of 24 bytes.
    if (n >= 24 && std::memcmp(p, png, 8) == 0) {
        auto be32 = [&](size_t o) { return (p[o] << 24) | (p[o + 1] << 16) | (p[o + 2] << 8) | p[o + 3]; };
        return "PNG " + std::to_string(be32(16)) + "x" + std::to_string(be32(20));
    }
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xD8)
        return "JPEG";
    return "unknown format";
}

} // namespace

std::vector<uint8_t> BuildSheet(const SheetPlan& plan)
{
    Validate(plan);
    int width = 0, height = 0;
    auto placed = Pack(plan.frames, width, height);
    // Frame positions and sizes lie within the atlas, so these two checks cover them as well. As
    // the width is a power of two, 32768 is the widest that passes.
    CheckU16(width, "image width");
    CheckU16(height, "image height");

    // Starts fully transparent, so the padding the copies leave out stays transparent.
    PngImage atlas(width, height);
    for (size_t i = 0; i < plan.frames.size(); ++i) {
        const auto& img = plan.frames[i].image;
        for (int y = 0; y < img.height; ++y)
            std::memcpy(atlas.At(placed[i].x, placed[i].y + y), img.At(0, y), static_cast<size_t>(img.width) * 4);
    }
    // A sheet is decoded by every client that shows it: drawn art of flat colours packs smaller
    // without row filters and decodes faster (nothing to undo row by row), photographs pack
    // smaller with them; the smaller of the two is kept.
    std::vector<uint8_t> png = atlas.Encode(PngImage::Filters::None);
    // On a tie the unfiltered encoding stays.
    if (std::vector<uint8_t> filtered = atlas.Encode(); filtered.size() < png.size())
        png = std::move(filtered);
    if (png.size() > kMaxImageBytes)
        throw std::runtime_error("the packed image is " + std::to_string(png.size())
            + " bytes; a sheet's image is at most " + std::to_string(kMaxImageBytes) + " bytes (16 MiB)");

    std::vector<uint8_t> out;
    out.reserve(png.size() + 4 + plan.frames.size() * 12 + 256);
    // The length goes out as its low 16 bits, then its high 8: 70000 (0x011170) becomes 70 11 01.
    PutU16(out, static_cast<int>(png.size() & 0xFFFF));
    out.push_back(static_cast<uint8_t>(png.size() >> 16));
    out.insert(out.end(), png.begin(), png.end());
    // The low six bits hold the sprite count and the top two the unit scale: five sprites give
    // 0x05 for the scale setting, 0x45 for 16 and 0xC5 for 128.
    uint8_t marker = static_cast<uint8_t>(plan.frames.size());
    if (plan.unitScale == UnitScale::Sixteen)
        marker |= 0x40;
    else if (plan.unitScale == UnitScale::OneTwentyEight)
        marker |= 0xC0;
    out.push_back(marker);
    for (size_t i = 0; i < plan.frames.size(); ++i) {
        const auto& f = plan.frames[i];
        std::string what = f.source + " pivot";
        // The pivot is stored negated, so the negated value is what must fit: a pivot of 32768
        // passes and -32768 does not. A pivot of 16 is written as F0 FF.
        CheckS16(-f.pivotX, what);
        CheckS16(-f.pivotY, what);
        PutU16(out, placed[i].x);
        PutU16(out, placed[i].y);
        PutU16(out, f.image.width);
        PutU16(out, f.image.height);
        PutU16(out, -f.pivotX & 0xFFFF);
        PutU16(out, -f.pivotY & 0xFFFF);
    }
    out.push_back(static_cast<uint8_t>(plan.animations.size()));
    for (const auto& a : plan.animations) {
        out.push_back(static_cast<uint8_t>(a.name.size()));
        out.insert(out.end(), a.name.begin(), a.name.end());
        out.push_back(static_cast<uint8_t>(a.time));
        out.push_back(static_cast<uint8_t>(a.sprites.size()));
        // Sprite 3 mirrored becomes 0x83. The mirrored list may be shorter than the sprite list;
        // frames past its end are not mirrored.
        for (size_t k = 0; k < a.sprites.size(); ++k)
            out.push_back(static_cast<uint8_t>(a.sprites[k] | (k < a.mirrored.size() && a.mirrored[k] ? 0x80 : 0)));
    }
    return out;
}

std::string DescribeSheet(const std::vector<uint8_t>& sheet)
{
    Cursor in { sheet };
    int low = in.U16();
    int high = in.U8();
    size_t length = static_cast<size_t>(low) + (static_cast<size_t>(high) << 16);
    // Checked before the image is looked at, since ImageKind trusts the length it is given.
    in.Need(length);
    std::ostringstream text;
    text << "image: " << ImageKind(sheet.data() + in.pos, length) << ", " << length << " bytes\n";
    in.pos += length;
    int marker = in.U8();
    int count = marker & 0x3F;
    text << "pixels per unit: "
         << (marker < 0x40          ? "the scale setting"
                    : marker < 0xC0 ? "16"
                                    : "128")
         << " (marker 0x" << std::hex << marker << std::dec << ")\n";
    text << "sprites: " << count << "\n";
    for (int i = 0; i < count; ++i) {
        // Declarators are initialised from left to right, so the reads follow the order of the
        // fields; as arguments of one call their order would not be fixed.
        int x = in.U16(), y = in.U16(), w = in.U16(), h = in.U16(), px = in.S16(), py = in.S16();
        text << "  " << i << ": x " << x << " y " << y << " w " << w << " h " << h << " px " << px << " py " << py
             << "\n";
    }
    int animations = in.U8();
    text << "animations: " << animations << "\n";
    for (int a = 0; a < animations; ++a) {
        int n = in.U8();
        in.Need(n);
        std::string name(sheet.begin() + static_cast<long>(in.pos), sheet.begin() + static_cast<long>(in.pos + n));
        in.pos += n;
        int d = in.U8();
        int f = in.U8();
        text << "  \"" << name << "\": time " << d << ", frames";
        for (int k = 0; k < f; ++k) {
            // The reverse of the packing in BuildSheet: 0x83 prints as 3m.
            int e = in.U8();
            text << " " << (e & 0x7F) << (e > 127 ? "m" : "");
        }
        text << "\n";
    }
    return text.str();
}

} // namespace norvash::sprpack
