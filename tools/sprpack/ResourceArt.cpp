// Draws the frames of the client's built-in sheets and its replacement texture, with their
// animation descriptions, into a folder; the build packs them with sprpack. Shapes are drawn
// from distance functions with 4x4 supersampling, so the edges are smooth at any size.
#include "tools/sprpack/ArtCanvas.h"
#include "tools/sprpack/PngImage.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <string>

namespace fs = std::filesystem;
using norvash::sprpack::Paint;
using norvash::sprpack::PngImage;
using norvash::sprpack::Rgba;
using norvash::sprpack::WriteText;

namespace {

// Distance from a point to a segment, for strokes with round caps.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    float dx = bx - ax, dy = by - ay;
    float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

void Disc(PngImage& img, float cx, float cy, float r, Rgba c)
{
    Paint(
        img, [=](float x, float y) { return std::hypot(x - cx, y - cy) <= r; }, c);
}

void Stroke(PngImage& img, float ax, float ay, float bx, float by, float halfWidth, Rgba c)
{
    Paint(
        img, [=](float x, float y) { return SegmentDistance(x, y, ax, ay, bx, by) <= halfWidth; }, c);
}

// A ring between two radii, from angle a0 to a1 (radians, counter-clockwise on screen).
void Arc(PngImage& img, float cx, float cy, float r, float halfWidth, float a0, float a1, Rgba c)
{
    Paint(
        img,
        [=](float x, float y) {
            float d = std::hypot(x - cx, y - cy);
            if (std::abs(d - r) > halfWidth)
                return false;
            float a = std::atan2(cy - y, x - cx);
            for (float k = -1; k <= 1; ++k) {
                float t = a + k * 2 * std::numbers::pi_v<float>;
                if (t >= a0 && t <= a1)
                    return true;
            }
            return false;
        },
        c);
}

// The outline of a stadium (a rectangle with round ends) around the segment a-b.
void LinkOutline(PngImage& img, float ax, float ay, float bx, float by, float radius, float halfWidth, Rgba c)
{
    Paint(
        img, [=](float x, float y) { return std::abs(SegmentDistance(x, y, ax, ay, bx, by) - radius) <= halfWidth; },
        c);
}

void RoundedPanel(PngImage& img, float inset, float radius, Rgba c)
{
    float lo = inset + radius, hi = img.width - inset - radius;
    Paint(
        img,
        [=](float x, float y) {
            float qx = std::max({ lo - x, x - hi, 0.0f });
            float qy = std::max({ lo - y, y - hi, 0.0f });
            return std::hypot(qx, qy) <= radius;
        },
        c);
}

constexpr Rgba kWhite { 1, 1, 1, 1 };
constexpr Rgba kAccent { 0.98f, 0.72f, 0.18f, 1 };
constexpr Rgba kAlarm { 0.93f, 0.26f, 0.22f, 1 };
constexpr Rgba kPanel { 0.16f, 0.18f, 0.23f, 0.92f };

// Twelve dots on a circle; the bright head moves one place per frame and leaves a fading tail.
void Loading(const fs::path& dir)
{
    fs::create_directories(dir / "Loading");
    constexpr int kDots = 12;
    constexpr int kSize = 96;
    for (int frame = 0; frame < kDots; ++frame) {
        PngImage img(kSize, kSize);
        for (int i = 0; i < kDots; ++i) {
            float angle = std::numbers::pi_v<float> / 2 - i * 2 * std::numbers::pi_v<float> / kDots;
            int behind = (frame - i + kDots) % kDots;
            float fade = std::max(0.18f, 1.0f - behind * 0.14f);
            float r = 5.5f + 2.5f * fade;
            Disc(img, kSize / 2 + 34 * std::cos(angle), kSize / 2 - 34 * std::sin(angle), r,
                { kAccent.r, kAccent.g, kAccent.b, fade });
        }
        img.Write(dir / "Loading" / (std::to_string(frame) + ".png"));
    }
    std::string frames;
    for (int i = 0; i < kDots; ++i)
        frames += (i ? ", " : "") + std::to_string(i);
    WriteText(dir / "Loading.json",
        R"({"pixelsPerUnit": 128, "animations": [{"name": "Loading", "time": 8, "frames": [)" + frames + "]}]}\n");
}

// Two chain links pulled apart, with sparks in the gap; the second frame turns the sparks red,
// so the sign blinks.
void Disconnect(const fs::path& dir)
{
    fs::create_directories(dir / "Disconnect");
    constexpr int kSize = 96;
    for (int frame = 0; frame < 2; ++frame) {
        PngImage img(kSize, kSize);
        RoundedPanel(img, 2, 18, kPanel);
        LinkOutline(img, 20, 76, 30, 66, 9, 3.2f, kWhite);
        LinkOutline(img, 66, 30, 76, 20, 9, 3.2f, kWhite);
        Rgba spark = frame == 0 ? kAccent : kAlarm;
        Stroke(img, 46, 40, 44, 30, 2.2f, spark);
        Stroke(img, 50, 56, 52, 66, 2.2f, spark);
        Stroke(img, 40, 46, 30, 44, 2.2f, spark);
        Stroke(img, 56, 50, 66, 52, 2.2f, spark);
        img.Write(dir / "Disconnect" / (std::to_string(frame) + ".png"));
    }
    WriteText(dir / "Disconnect.json",
        R"({"pixelsPerUnit": 128, "animations": [{"name": "Disconnect", "time": 50, "frames": [0, 1]}]})"
        "\n");
}

PngImage QuestionMark(int size)
{
    PngImage img(size, size);
    float s = size / 64.0f;
    RoundedPanel(img, 1 * s, 10 * s, kPanel);
    float pi = std::numbers::pi_v<float>;
    Arc(img, 32 * s, 24 * s, 11 * s, 3.6f * s, -pi / 2.2f, pi, kAccent);
    Stroke(img, 32 * s, 35 * s, 32 * s, 42 * s, 3.6f * s, kAccent);
    Disc(img, 32 * s, 52 * s, 4.2f * s, kAccent);
    return img;
}

void Unknown(const fs::path& dir)
{
    fs::create_directories(dir / "Unknown");
    QuestionMark(64).Write(dir / "Unknown" / "0.png");
    WriteText(dir / "Unknown.json",
        R"({"pixelsPerUnit": "scale", "pivot": [0.5, 0.5]})"
        "\n");
    QuestionMark(64).Write(dir / "Unknown.png");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: norvash_resource_art OUTPUT_FOLDER\n";
        return 2;
    }
    try {
        fs::path dir = argv[1];
        fs::create_directories(dir);
        Loading(dir);
        Disconnect(dir);
        Unknown(dir);
    } catch (const std::exception& e) {
        std::cerr << "norvash_resource_art: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
