// Draws the demo server's pictures into a folder: the lobby background, the progress bar's
// images and the frames of the avatar sheet with its animation description, which the build
// packs with sprpack. Shapes are coverage-sampled 4 x 4 per texel so that edges are smooth.
// It also synthesises the demo's sounds, a two-note chime and the world's arrival call, encoded
// as Ogg Vorbis, and draws the world's sheets (WorldArt.cpp).
#include "tools/demo-server/art/ArtShapes.h"
#include "tools/demo-server/art/WorldArt.h"
#include "tools/sprpack/ArtCanvas.h"
#include "tools/sprpack/PngImage.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using norvash::sprpack::Paint;
using norvash::sprpack::PngImage;
using norvash::sprpack::WriteText;
using namespace norvash::demo::art;

namespace {

// Centres the pair on the picture's width, so it suits a picture of any size. The pupil goes on
// after the white and scales with it: for r 8 it has radius 4 and sits 1.2 texels lower.
void Eyes(PngImage& img, float y, float apart, float r, Rgba white, Rgba pupil)
{
    float c = img.width / 2.0f;
    for (float side : { -1.0f, 1.0f }) {
        Paint(img, Circle(c + side * apart, y, r), white);
        Paint(img, Circle(c + side * apart, y + r * 0.15f, r * 0.5f), pupil);
    }
}

// The four avatars: 128 x 128 faces on a round badge.
PngImage Avatar(int which, bool blink)
{
    PngImage img(128, 128);
    // Indexed by which without a check, so which must be 0 to 3; the switch below would take any
    // other number for the frog.
    const Rgba badge[] = { Hex(0x2f3b52), Hex(0x3b2f52), Hex(0x2f4a52), Hex(0x2f523b) };
    Paint(img, Circle(64, 64, 62), badge[which]);
    Rgba ink = Hex(0x1b1b24);
    Rgba white = Hex(0xffffff);
    switch (which) {
    case 0: { // fox
        Rgba orange = Hex(0xf08a24);
        // Ears go on before the head, which then covers their inner corners. Every later Paint
        // lies over the earlier ones, so the order of calls is the order of depth.
        Paint(img, Triangle(26, 20, 54, 44, 30, 62), orange);
        Paint(img, Triangle(102, 20, 74, 44, 98, 62), orange);
        Paint(img, Ellipse(64, 70, 38, 34), orange);
        Paint(img, Triangle(30, 74, 98, 74, 64, 106), Hex(0xfff3e0));
        Paint(img, Circle(64, 100, 6), ink);
        break;
    }
    case 1: { // owl
        Rgba brown = Hex(0x9c6b3c);
        Paint(img, Triangle(30, 22, 50, 40, 28, 48), brown);
        Paint(img, Triangle(98, 22, 78, 40, 100, 48), brown);
        Paint(img, Ellipse(64, 70, 38, 40), brown);
        Paint(img, Ellipse(64, 88, 22, 18), Hex(0xe8cfa8));
        Paint(img, Triangle(58, 70, 70, 70, 64, 82), Hex(0xf2b233));
        break;
    }
    case 2: { // cat
        Rgba grey = Hex(0xa7adba);
        Paint(img, Triangle(28, 24, 56, 40, 32, 64), grey);
        Paint(img, Triangle(100, 24, 72, 40, 96, 64), grey);
        Paint(img, Ellipse(64, 72, 40, 34), grey);
        Paint(img, Triangle(58, 84, 70, 84, 64, 91), Hex(0xe88aa0));
        // Two whiskers a side, at y 84 to 86 and 92 to 94. The radius of 1 is half their
        // thickness, which rounds the ends.
        for (float side : { -1.0f, 1.0f })
            for (float dy : { -4.0f, 4.0f })
                Paint(img, RoundRect(side < 0 ? 20 : 78, 88 + dy, side < 0 ? 50 : 108, 90 + dy, 1), ink);
        break;
    }
    default: { // frog
        Rgba green = Hex(0x5cb85c);
        // The bumps stand 22 either side of the middle, the same distance as the frog's apart
        // below; move them together or the eyes slide off.
        Paint(img, Circle(42, 42, 16), green);
        Paint(img, Circle(86, 42, 16), green);
        Paint(img, Ellipse(64, 76, 44, 32), green);
        Paint(img, RoundRect(40, 90, 88, 94, 2), ink);
        break;
    }
    }
    // The frog's eyes sit high and wide on its bumps. The owl's are larger, yet with apart 16 and
    // r 12 they still leave 8 texels between them.
    float eyeY = which == 3 ? 40.0f : 62.0f;
    float apart = which == 3 ? 22.0f : 16.0f;
    float r = which == 1 ? 12.0f : 8.0f;
    if (blink) {
        // A closed eye is a bar as wide as the open one and 3 texels high: for the fox's left eye
        // x 40 to 56, y 60.5 to 63.5.
        for (float side : { -1.0f, 1.0f })
            Paint(img, RoundRect(64 + side * apart - r, eyeY - 1.5f, 64 + side * apart + r, eyeY + 1.5f, 1.5f), ink);
    } else {
        Eyes(img, eyeY, apart, r, white, ink);
    }
    return img;
}

// A dusk sky over hills, with a few stars: the lobby's background, stretched to the screen.
PngImage Lobby()
{
    PngImage img(180, 320);
    for (int y = 0; y < img.height; ++y) {
        float t = static_cast<float>(y) / img.height;
        Rgba top = Hex(0x1d2540), bottom = Hex(0x4a3f6b);
        for (int x = 0; x < img.width; ++x) {
            uint8_t* p = img.At(x, y);
            p[0] = static_cast<uint8_t>(std::lround((top.r + (bottom.r - top.r) * t) * 255));
            p[1] = static_cast<uint8_t>(std::lround((top.g + (bottom.g - top.g) * t) * 255));
            p[2] = static_cast<uint8_t>(std::lround((top.b + (bottom.b - top.b) * t) * 255));
            p[3] = 255;
        }
    }
    // A fixed seed puts the stars in the same places on every run. The product wraps in unsigned
    // arithmetic, and the shift drops the low bits, which repeat after few steps in such a
    // generator. Taking y modulo 200 keeps the stars in the upper part of the 320 rows.
    unsigned seed = 7;
    for (int i = 0; i < 40; ++i) {
        seed = seed * 1103515245u + 12345u;
        float x = static_cast<float>((seed >> 8) % 180);
        seed = seed * 1103515245u + 12345u;
        float y = static_cast<float>((seed >> 8) % 200);
        Paint(img, Circle(x, y, 0.8f), Hex(0xffffff, 0.7f));
    }
    // The moon comes after the stars so that none shines through it. The hills' centres lie below
    // the last row, so only their upper parts show.
    Paint(img, Circle(140, 50, 14), Hex(0xf5e6a8));
    Paint(img, Ellipse(40, 330, 120, 70), Hex(0x2b2745));
    Paint(img, Ellipse(160, 340, 110, 80), Hex(0x221f38));
    return img;
}

// A strip shaded from top to bottom with a darker edge line at the bottom: the progress bar
// stretches it to any width without distorting anything, and shows it in its own colours.
PngImage Bar(Rgba top, Rgba bottom)
{
    PngImage img(8, 32);
    for (int y = 0; y < img.height; ++y) {
        float t = static_cast<float>(y) / (img.height - 1);
        // Rows 29 to 31 are the edge, at 0.7 of the bottom colour; the shading therefore stops at
        // row 28, where t is 28 / 31, about 0.9.
        Rgba c = y >= img.height - 3
            ? Rgba { bottom.r * 0.7f, bottom.g * 0.7f, bottom.b * 0.7f }
            : Rgba { top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t };
        for (int x = 0; x < img.width; ++x) {
            uint8_t* p = img.At(x, y);
            p[0] = static_cast<uint8_t>(std::lround(c.r * 255));
            p[1] = static_cast<uint8_t>(std::lround(c.g * 255));
            p[2] = static_cast<uint8_t>(std::lround(c.b * 255));
            p[3] = 255;
        }
    }
    return img;
}

// Two bell-like notes, a fifth apart, each fading out: 1.2 s of mono at 22050 Hz.
std::vector<float> Chime()
{
    constexpr int rate = 22050;
    std::vector<float> samples(static_cast<size_t>(rate * 1.2));
    // Adds to what is already there, so a note rings on under the next one, and runs to the end of
    // the buffer.
    auto note = [&](double start, double frequency) {
        for (size_t i = static_cast<size_t>(start * rate); i < samples.size(); ++i) {
            double t = static_cast<double>(i) / rate - start;
            // The second factor climbs from 0 to 1 in 5 ms, so the note does not start with a
            // click. The first has fallen to about 0.37 after 0.25 s, when the second note begins.
            double envelope = std::exp(-4.0 * t) * std::min(1.0, t * 200);
            // The tone and its octave stay within 1.3, so a note stays within 0.39 and both
            // together within 0.78, short of clipping at 1.
            double tone
                = std::sin(2 * std::numbers::pi * frequency * t) + 0.3 * std::sin(4 * std::numbers::pi * frequency * t);
            samples[i] += static_cast<float>(0.3 * envelope * tone);
        }
    };
    note(0.0, 660.0);
    note(0.25, 990.0);
    return samples;
}

// A player arrives in the world: three quick rising notes, 0.9 s.
std::vector<float> Arrival()
{
    constexpr int rate = 22050;
    std::vector<float> samples(static_cast<size_t>(rate * 0.9));
    const double notes[] = { 523.25, 659.25, 783.99 };
    // Notes start at 0, 0.12 and 0.24 s and overlap. At 0.25 each, their sum cannot pass 0.75.
    for (int n = 0; n < 3; ++n) {
        double start = n * 0.12;
        for (size_t i = static_cast<size_t>(start * rate); i < samples.size(); ++i) {
            double t = static_cast<double>(i) / rate - start;
            double envelope = std::exp(-6.0 * t) * std::min(1.0, t * 300);
            samples[i] += static_cast<float>(0.25 * envelope * std::sin(2 * std::numbers::pi * notes[n] * t));
        }
    }
    return samples;
}

// Encodes mono samples into one Ogg stream: samples become blocks, blocks packets, packets pages,
// and pages go to the file. Throws when the encoder refuses the rate or when the file could not be
// written.
void WriteOgg(const fs::path& file, const std::vector<float>& samples, long rate)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    vorbis_info info;
    vorbis_info_init(&info);
    // One channel at a variable bit rate. The settings must be in info before the analysis state
    // is set up from it.
    if (vorbis_encode_init_vbr(&info, 1, rate, 0.4f) != 0)
        throw std::runtime_error("the Vorbis encoder refused its settings");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", "Norvash demo chime");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // The number only tells this stream from others in the same file, and there is just one.
    ogg_stream_init(&stream, 20202);
    ogg_page page;
    ogg_packet packet;
    auto writePage = [&] {
        out.write(reinterpret_cast<const char*>(page.header), page.header_len);
        out.write(reinterpret_cast<const char*>(page.body), page.body_len);
    };

    ogg_packet header, headerComment, headerCode;
    // A decoder needs these three headers, in this order, before any audio.
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing writes pages that are not yet full, so that the first audio packet begins on a page
    // of its own, as Vorbis in Ogg requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage();

    // Fed in pieces, then an empty write marks the end of the stream.
    constexpr size_t piece = 1024;
    // The loop ends from within, after the pass with n 0. For 26460 samples, 25 full pieces are
    // followed by one of 860 and then the empty one; with no samples the first pass is already the
    // empty one.
    for (size_t at = 0;; at += piece) {
        size_t n = at < samples.size() ? std::min(piece, samples.size() - at) : 0;
        if (n > 0) {
            // Asked for anew for every piece, since the encoder owns this memory and may move it.
            // Index 0 is the only channel.
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            std::copy(samples.begin() + static_cast<std::ptrdiff_t>(at),
                samples.begin() + static_cast<std::ptrdiff_t>(at + n), buffer[0]);
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        // A piece may complete no block or several, because the encoder holds samples back to
        // overlap its windows; so it is drained until it has no more to give.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            // With a null packet above, the finished packets come out of the bitrate manager
            // instead, and are fetched in the loop below.
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    writePage();
            }
        }
        if (n == 0)
            break;
    }
    // Writes whatever still waits for a page to fill up.
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage();

    // The reverse of the setup: the block and the analysis state refer to info, so info is cleared
    // last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // A file that failed to open also ends up here: writes to a failed stream do nothing, and its
    // state is tested only now.
    if (!out.flush())
        throw std::runtime_error(file.string() + ": cannot write");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: norvash-demo-art OUTPUT_FOLDER\n";
        return 2;
    }
    try {
        // Creating the subfolder creates the output folder too, so both exist before the first
        // picture is written.
        fs::path out = argv[1];
        fs::create_directories(out / "avatars");
        Lobby().Write(out / "lobby.png");
        // Drawn in their own colours: the bar shows pictures untinted.
        Bar(Hex(0x1a2230), Hex(0x0f141b)).Write(out / "bar-back.png");
        Bar(Hex(0x4ade80), Hex(0x16a34a)).Write(out / "bar-fill.png");
        // Frames 0 to 3 are the avatars; 4 to 7 the same faces blinking, for their idle loops.
        for (int i = 0; i < 8; ++i)
            Avatar(i % 4, i >= 4).Write(out / "avatars" / (std::to_string(i) + ".png"));
        std::string anims = "{\n  \"pixelsPerUnit\": \"scale\",\n  \"animations\": [\n";
        const char* names[] = { "fox", "owl", "cat", "frog" };
        for (int i = 0; i < 4; ++i) {
            // Four open frames, then the blink: the fox plays 0, 0, 0, 0, 4 and the owl 1, 1, 1,
            // 1, 5. The order of names must match the cases in Avatar.
            anims += "    {\"name\": \"" + std::string(names[i]) + "\", \"time\": 20, \"frames\": [" + std::to_string(i)
                + ", " + std::to_string(i) + ", " + std::to_string(i) + ", " + std::to_string(i) + ", "
                + std::to_string(i + 4) + "]}";
            anims += i < 3 ? ",\n" : "\n";
        }
        anims += "  ]\n}\n";
        WriteText(out / "avatars.json", anims);
        // The rate must equal the one inside Chime and Arrival, or the sounds play at another
        // pitch and length.
        WriteOgg(out / "chime.ogg", Chime(), 22050);
        WriteOgg(out / "arrive.ogg", Arrival(), 22050);
        DrawWorld(out);
    } catch (const std::exception& e) {
        // Any failure above ends the run with 1, against 2 for wrong arguments. Files finished
        // before it stay in the folder.
        std::cerr << "norvash-demo-art: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
