#include "tools/demo-server/art/WorldArt.h"

#include "tools/demo-server/art/ArtShapes.h"
#include "tools/sprpack/ArtCanvas.h"
#include "tools/sprpack/PngImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace norvash::demo::art {

namespace {

namespace fs = std::filesystem;
using sprpack::Paint;
using sprpack::PngImage;
using sprpack::WriteText;

// The frames of one sheet and its animations, written as sprpack reads them.
class Sheet {
public:
    Sheet(fs::path folder, float pivotY)
        : folder(std::move(folder))
        , pivotY(pivotY)
    {
        fs::create_directories(this->folder);
    }

    int Add(const PngImage& frame)
    {
        frame.Write(folder / (std::to_string(count) + ".png"));
        return count++;
    }

    // Frames are sprite numbers; a negative number -1 - n is sprite n mirrored.
    void Animation(const std::string& name, int time, const std::vector<int>& frames)
    {
        std::string list;
        for (int f : frames) {
            if (!list.empty())
                list += ", ";
            list += f >= 0 ? std::to_string(f) : "{\"sprite\": " + std::to_string(-1 - f) + ", \"mirror\": true}";
        }
        if (!animations.empty())
            animations += ",\n";
        animations
            += "    {\"name\": \"" + name + "\", \"time\": " + std::to_string(time) + ", \"frames\": [" + list + "]}";
    }

    void Finish() const
    {
        WriteText(folder.string() + ".json",
            "{\n  \"pixelsPerUnit\": 16,\n  \"pivot\": [0.5, " + std::to_string(pivotY) + "],\n  \"animations\": [\n"
                + animations + "\n  ]\n}\n");
    }

private:
    fs::path folder;
    float pivotY;
    int count = 0;
    std::string animations;
};

Rgba Shade(Rgba c, float k)
{
    return { std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a };
}

// The first row of a picture that holds a texel that is not fully transparent (its height
// when there is none).
int TopRow(const PngImage& img)
{
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.At(x, y)[3] != 0)
                return y;
    return img.height;
}

// The picture without its first rows.
PngImage CutTop(const PngImage& img, int rows)
{
    PngImage cut(img.width, img.height - rows);
    std::copy(img.rgba.begin() + static_cast<std::ptrdiff_t>(rows) * img.width * 4, img.rgba.end(), cut.rgba.begin());
    return cut;
}

// The frames of a figure, cut alike so that the top of every frame is the top of the highest
// figure among them: the client places a label at the top of the frame, and it should stand
// just above the head. The rows at the bottom stay, so the pivot (the feet) stays where it is:
// feetRows above the bottom edge.
class FigureSheet {
public:
    FigureSheet(fs::path folder, int feetRows)
        : folder(std::move(folder))
        , feetRows(feetRows)
    { }

    int Add(PngImage frame)
    {
        frames.push_back(std::move(frame));
        return static_cast<int>(frames.size()) - 1;
    }

    // Writes the frames cut to their common top, and returns the sheet to describe the
    // animations in.
    Sheet Finish() const
    {
        int top = frames.empty() ? 0 : frames.front().height;
        for (const PngImage& f : frames)
            top = std::min(top, TopRow(f));
        const int height = frames.empty() ? 1 : frames.front().height - top;
        Sheet sheet(folder, static_cast<float>(feetRows) / static_cast<float>(height));
        for (const PngImage& f : frames)
            sheet.Add(CutTop(f, top));
        return sheet;
    }

private:
    fs::path folder;
    int feetRows;
    std::vector<PngImage> frames;
};

// Grass that tiles without seams: every blade is also drawn where it wraps round the edges.
PngImage Ground()
{
    constexpr int size = 64;
    PngImage img(size, size);
    Paint(
        img, [](float, float) { return true; }, Hex(0x4e8a3e));
    unsigned seed = 16;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % 1000 / 1000.0f;
    };
    for (int i = 0; i < 70; ++i) {
        float x = next() * size, y = next() * size;
        bool light = next() < 0.5f;
        bool flower = next() < 0.06f;
        Rgba c = flower ? Hex(next() < 0.5f ? 0xf4e285 : 0xf2f2f2) : Hex(light ? 0x67a651 : 0x3f7532, 0.8f);
        for (int wx = -1; wx <= 1; ++wx)
            for (int wy = -1; wy <= 1; ++wy) {
                float cx = x + wx * size, cy = y + wy * size;
                if (cx < -4 || cx > size + 4 || cy < -4 || cy > size + 4)
                    continue;
                if (flower)
                    Paint(img, Circle(cx, cy, 1.6f), c);
                else
                    Paint(img, Ellipse(cx, cy, 0.9f, 2.6f), c);
            }
    }
    return img;
}

// What the avatars are made of: colours and the shape of the ears, by the login's avatar key.
struct Creature {
    const char* key;
    Rgba fur, belly, ears, feet;
    enum class Ears { Pointed, Tufts, Small, Bumps } shape;
    bool tail;
};

const Creature creatures[] = {
    { "fox", Hex(0xf08a24), Hex(0xfff3e0), Hex(0xd9731a), Hex(0x3a2a20), Creature::Ears::Pointed, true },
    { "owl", Hex(0x9c6b3c), Hex(0xe8cfa8), Hex(0x7d5430), Hex(0xf2b233), Creature::Ears::Tufts, false },
    { "cat", Hex(0xa7adba), Hex(0xeef0f4), Hex(0x8b92a1), Hex(0x4a4f5a), Creature::Ears::Small, true },
    { "frog", Hex(0x5cb85c), Hex(0xd8f0c8), Hex(0x4a9a4a), Hex(0x3d7a3d), Creature::Ears::Bumps, false },
};

// One frame of an avatar, 96 x 128 texels, standing on its feet near the bottom edge.
// facing counts eighths of a turn from east, counter-clockwise (2 faces away from the viewer,
// 6 towards); step is the walk phase 0 to 3, or -1 standing; blink closes the eyes; wave
// raises the right arm (phase 0 or 1).
PngImage Avatar(const Creature& c, int facing, int step, bool blink, int wave = -1)
{
    PngImage img(96, 128);
    const Rgba ink = Hex(0x1b1b24);
    const float theta = facing * std::numbers::pi_v<float> / 4;
    const float dx = std::cos(theta), away = std::sin(theta);
    const bool back = away > 0.3f;
    const float bob = (step == 1 || step == 3) ? -2.0f : 0.0f;
    const float stride = step < 0 ? 0.0f : std::sin(step * std::numbers::pi_v<float> / 2);
    const float cx = 48;

    Paint(img, Ellipse(cx, 121, 26, 6), Hex(0x000000, 0.25f));
    // Legs: one forward while the other is back; seen from the side they swing, from the
    // front they lift.
    for (int side : { -1, 1 }) {
        float swing = stride * side;
        float lx = cx + side * 10 * (1 - 0.7f * std::abs(dx)) + swing * 7 * dx;
        float lift = std::max(0.0f, swing) * 5 * (1 - std::abs(dx)) + std::abs(swing) * 2 * std::abs(dx);
        Paint(img, RoundRect(lx - 6, 100 - lift, lx + 6, 121 - lift, 5), c.feet);
    }
    auto tail = [&] {
        float tx = cx - dx * 22, ty = 96 + bob;
        Paint(img, Ellipse(tx, ty, 12, 9), Shade(c.fur, 0.9f));
        Paint(img, Circle(tx - dx * 8, ty - 2, 5), c.belly);
    };
    if (c.tail && !back)
        tail();
    // Arms at the sides, swinging against the legs.
    for (int side : { -1, 1 }) {
        if (wave >= 0 && side == 1)
            continue;
        float ax = cx + side * 24 * (1 - 0.5f * std::abs(dx)) - stride * side * 5 * dx;
        Paint(img, Ellipse(ax, 88 + bob - stride * side * 2, 7, 12), Shade(c.fur, 0.85f));
    }
    Paint(img, Ellipse(cx, 86 + bob, 24, 22), c.fur);
    if (!back)
        Paint(img, Ellipse(cx + dx * 6, 90 + bob, 14, 14), c.belly);
    if (c.tail && back)
        tail();
    if (wave >= 0) {
        float hx = cx + 30, hy = wave == 0 ? 44.0f : 52.0f;
        Paint(img, Triangle(cx + 14, 80 + bob, cx + 22, 84 + bob, hx + 4, hy), Shade(c.fur, 0.85f));
        Paint(img, Circle(hx, hy, 8), Shade(c.fur, 0.85f));
    }

    // The head, with its ears first so that the head overlaps their roots.
    const float hy = 48 + bob;
    switch (c.shape) {
    case Creature::Ears::Pointed:
    case Creature::Ears::Small:
        for (int side : { -1, 1 }) {
            float size = c.shape == Creature::Ears::Pointed ? 1.0f : 0.75f;
            float ex = cx + side * 17 * (1 - 0.4f * std::abs(dx)) + dx * 3;
            Paint(img, Triangle(ex - 11 * size, hy - 14, ex + 11 * size, hy - 14, ex + side * 3, hy - 14 - 26 * size),
                c.ears);
            if (!back)
                Paint(img, Triangle(ex - 5 * size, hy - 16, ex + 5 * size, hy - 16, ex + side * 2, hy - 14 - 18 * size),
                    Shade(c.belly, 0.95f));
        }
        break;
    case Creature::Ears::Tufts:
        for (int side : { -1, 1 }) {
            float ex = cx + side * 20 * (1 - 0.4f * std::abs(dx));
            Paint(img, Triangle(ex - 8, hy - 18, ex + 8, hy - 18, ex + side * 8, hy - 36), c.ears);
        }
        break;
    case Creature::Ears::Bumps:
        break;
    }
    Paint(img, Circle(cx, hy, 29), c.fur);
    if (c.shape == Creature::Ears::Bumps) {
        // A frog's eyes sit in bumps on top of its head.
        for (int side : { -1, 1 }) {
            float ex = cx + side * 15 * (1 - 0.5f * std::abs(dx)) + dx * 6;
            Paint(img, Circle(ex, hy - 24, 11), c.fur);
        }
    }
    if (back) {
        // The back of the head: a darker patch where the face would be.
        Paint(img, Ellipse(cx, hy + 6, 18, 14), Shade(c.fur, 0.88f));
        return img;
    }

    const float fx = cx + dx * 12;
    const float spread = 11 * (1 - 0.55f * std::abs(dx));
    const float eyeY = c.shape == Creature::Ears::Bumps ? hy - 25 : hy - 2;
    const float eyeR = c.shape == Creature::Ears::Tufts ? 9.0f : 6.5f;
    // The muzzle, under the eyes and towards the facing.
    if (c.shape == Creature::Ears::Pointed || c.shape == Creature::Ears::Small) {
        Paint(img, Ellipse(fx + dx * 4, hy + 12, 14, 10), c.belly);
        Paint(img, Circle(fx + dx * 10, hy + 8, 3.5f), ink);
    } else if (c.shape == Creature::Ears::Tufts) {
        Paint(img, Ellipse(fx, hy + 6, 20, 16), c.belly);
        Paint(img, Triangle(fx - 4 + dx * 4, hy + 6, fx + 4 + dx * 4, hy + 6, fx + dx * 8, hy + 16), Hex(0xf2b233));
    } else {
        Paint(img, RoundRect(fx - 14 + dx * 6, hy + 10, fx + 14 + dx * 6, hy + 13, 1.5f), ink);
    }
    for (int side : { -1, 1 }) {
        float ex = fx + side * spread;
        // Seen from the side, the far eye is hidden behind the head.
        if (std::abs(dx) > 0.9f && side * dx < 0)
            continue;
        if (blink) {
            Paint(img, RoundRect(ex - eyeR, eyeY - 1.5f, ex + eyeR, eyeY + 1.5f, 1.5f), ink);
        } else {
            Paint(img, Circle(ex, eyeY, eyeR), Hex(0xffffff));
            Paint(img, Circle(ex + dx * 2.5f, eyeY + 1, eyeR * 0.5f), ink);
        }
    }
    return img;
}

// An angle sheet: "Walk" and "Idle" in all eight facings and "Wave" facing the viewer. The
// facings 3, 4 and 5 (west) are the frames of 1, 0 and 7 mirrored. The feet stand 6 texels
// above the bottom edge of the 128 drawn.
void AvatarSheet(const fs::path& out, const Creature& c)
{
    FigureSheet figures(out / c.key, 6);
    const int drawn[] = { 0, 1, 2, 6, 7 };
    int walk[8][4] {};
    int idle[8][2] {};
    for (int facing : drawn) {
        for (int step = 0; step < 4; ++step)
            walk[facing][step] = figures.Add(Avatar(c, facing, step, false));
        idle[facing][0] = figures.Add(Avatar(c, facing, -1, false));
        idle[facing][1] = figures.Add(Avatar(c, facing, -1, true));
    }
    int wave0 = figures.Add(Avatar(c, 6, -1, false, 0));
    int wave1 = figures.Add(Avatar(c, 6, -1, false, 1));
    Sheet sheet = figures.Finish();
    const int mirrorOf[8] = { -1, -1, -1, 1, 0, 7, -1, -1 };
    auto frames = [&](int facing, auto& table, int n, std::vector<int> order) {
        std::vector<int> list;
        int source = mirrorOf[facing] < 0 ? facing : mirrorOf[facing];
        for (int i : order)
            list.push_back(mirrorOf[facing] < 0 ? table[source][i % n] : -1 - table[source][i % n]);
        return list;
    };
    // The first animation is what an avatar shows before the server names one: standing,
    // facing the viewer.
    sheet.Animation("Idle6", 40, frames(6, idle, 2, { 0, 0, 0, 0, 0, 0, 1 }));
    for (int facing = 0; facing < 8; ++facing) {
        sheet.Animation("Walk" + std::to_string(facing), 12, frames(facing, walk, 4, { 0, 1, 2, 3 }));
        if (facing != 6)
            sheet.Animation("Idle" + std::to_string(facing), 40, frames(facing, idle, 2, { 0, 0, 0, 0, 0, 0, 1 }));
    }
    sheet.Animation("Wave6", 20, { wave0, wave1 });
    sheet.Finish();
}

// The pet, drawn in 64 x 72 with room above for the flower hat, which reaches over the top
// when the pet hops: a round sprout that hops after its owner. Front and back views, and a
// flower hat drawn over it in its own frames (the overlay). The sheet cuts the room away.
constexpr int kPetRoom = 16;

// Paints a shape given in the pet's 64 x 72 texels, below the room.
void PetPaint(PngImage& img, const sprpack::Shape& shape, Rgba colour)
{
    Paint(
        img, [=](float x, float y) { return shape(x, y - kPetRoom); }, colour);
}

PngImage Pet(bool back, int hop)
{
    PngImage img(64, 72 + kPetRoom);
    const Rgba body = Hex(0x7fd1b9), dark = Hex(0x5fae98), ink = Hex(0x1b1b24);
    float up = hop == 1 ? 6.0f : 0.0f;
    float squash = hop == 1 ? 0.0f : 2.0f;
    PetPaint(img, Ellipse(32, 67, 18 - up, 4), Hex(0x000000, 0.25f));
    PetPaint(img, Ellipse(32, 44 - up + squash / 2, 24 + squash, 22 - squash), back ? dark : body);
    for (int side : { -1, 1 })
        PetPaint(img, Ellipse(32 + side * 12, 64 - up, 7, 4), dark);
    if (!back) {
        for (int side : { -1, 1 }) {
            PetPaint(img, Circle(32 + side * 9, 40 - up, 5), Hex(0xffffff));
            PetPaint(img, Circle(32 + side * 9, 41 - up, 2.5f), ink);
        }
        PetPaint(img, Ellipse(32, 52 - up, 5, 2.5f), Hex(0xe88aa0));
    }
    return img;
}

PngImage PetHat(bool back, int hop)
{
    PngImage img(64, 72 + kPetRoom);
    float up = hop == 1 ? 6.0f : 0.0f;
    float top = 22 - up + (hop == 1 ? 0.0f : 2.0f);
    PetPaint(img, RoundRect(30, top - 12, 34, top + 2, 2), Hex(0x3f7532));
    PetPaint(img, Ellipse(back ? 24.0f : 40.0f, top - 8, 7, 3.5f), Hex(0x4e8a3e));
    Rgba petal = Hex(0xf27fa5);
    for (int i = 0; i < 5; ++i) {
        float a = i * 2 * std::numbers::pi_v<float> / 5;
        PetPaint(
            img, Circle(32 + 6 * std::cos(a), top - 16 + 6 * std::sin(a), 4.5f), back ? Shade(petal, 0.8f) : petal);
    }
    PetPaint(img, Circle(32, top - 16, 3.5f), Hex(0xf4e285));
    return img;
}

void PetSheet(const fs::path& out)
{
    // The pet's feet stand 4 texels above the bottom edge.
    FigureSheet figures(out / "pet", 4);
    int front[2], rear[2], hatFront[2], hatBack[2];
    for (int hop = 0; hop < 2; ++hop) {
        front[hop] = figures.Add(Pet(false, hop));
        rear[hop] = figures.Add(Pet(true, hop));
        hatFront[hop] = figures.Add(PetHat(false, hop));
        hatBack[hop] = figures.Add(PetHat(true, hop));
    }
    Sheet sheet = figures.Finish();
    sheet.Animation("IdleFront", 60, { front[0] });
    sheet.Animation("WalkFront", 15, { front[0], front[1] });
    sheet.Animation("IdleBack", 60, { rear[0] });
    sheet.Animation("WalkBack", 15, { rear[0], rear[1] });
    sheet.Animation("IdleFrontOver", 60, { hatFront[0] });
    sheet.Animation("WalkFrontOver", 15, { hatFront[0], hatFront[1] });
    sheet.Animation("IdleBackOver", 60, { hatBack[0] });
    sheet.Animation("WalkBackOver", 15, { hatBack[0], hatBack[1] });
    sheet.Finish();
}

PngImage Tree()
{
    PngImage img(96, 160);
    Paint(img, Ellipse(48, 152, 30, 7), Hex(0x000000, 0.25f));
    Paint(img, RoundRect(40, 90, 56, 154, 4), Hex(0x7a5233));
    Paint(img, Circle(30, 72, 26), Hex(0x2f6b34));
    Paint(img, Circle(66, 70, 26), Hex(0x2f6b34));
    Paint(img, Circle(48, 44, 34), Hex(0x3c8a42));
    Paint(img, Circle(40, 34, 14), Hex(0x57a85a));
    return img;
}

PngImage Pine()
{
    PngImage img(80, 176);
    Paint(img, Ellipse(40, 168, 24, 6), Hex(0x000000, 0.25f));
    Paint(img, RoundRect(34, 130, 46, 170, 3), Hex(0x6b4428));
    for (int i = 0; i < 3; ++i) {
        float top = 6 + i * 34.0f, bottom = 78 + i * 30.0f, half = 22 + i * 8.0f;
        Paint(img, Triangle(40, top, 40 - half, bottom, 40 + half, bottom), i % 2 ? Hex(0x23573a) : Hex(0x2d6b46));
    }
    return img;
}

PngImage Rock()
{
    PngImage img(96, 40);
    Paint(img, Ellipse(48, 30, 44, 9), Hex(0x000000, 0.25f));
    Paint(img, Ellipse(48, 22, 42, 16), Hex(0x8a8f99));
    Paint(img, Ellipse(38, 16, 20, 7), Hex(0xa9aeb8));
    return img;
}

PngImage Bush()
{
    PngImage img(72, 48);
    Paint(img, Ellipse(36, 42, 30, 5), Hex(0x000000, 0.25f));
    Paint(img, Circle(22, 28, 16), Hex(0x3f7a3a));
    Paint(img, Circle(50, 28, 16), Hex(0x3f7a3a));
    Paint(img, Circle(36, 20, 18), Hex(0x4c9147));
    Paint(img, Circle(30, 16, 4), Hex(0xe2566b));
    Paint(img, Circle(46, 26, 4), Hex(0xe2566b));
    return img;
}

PngImage Flowers()
{
    PngImage img(32, 16);
    const unsigned colours[] = { 0xf4e285, 0xf27fa5, 0xffffff, 0x9ec5ff };
    for (int i = 0; i < 4; ++i) {
        float x = 5 + i * 7.5f, y = i % 2 ? 6.0f : 9.0f;
        Paint(img, RoundRect(x - 0.6f, y, x + 0.6f, 15, 0.5f), Hex(0x3f7532));
        Paint(img, Circle(x, y, 3), Hex(colours[i]));
    }
    return img;
}

PngImage Cloud()
{
    PngImage img(192, 96);
    Rgba white = Hex(0xffffff, 0.85f);
    Paint(
        img,
        [](float x, float y) {
            auto in = [&](float cx, float cy, float r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
            return in(60, 56, 30) || in(100, 44, 38) || in(140, 58, 28) || (y >= 56 && y <= 84 && x >= 40 && x <= 160)
                || in(40, 70, 14) || in(160, 70, 14);
        },
        white);
    return img;
}

// One sheet of still props. It is an angle sheet: the server names a prop as its base name
// and facing 0 ("tree" and 0 play tree0).
void PropSheet(const fs::path& out)
{
    Sheet sheet(out / "props", 0.05f);
    sheet.Animation("tree0", 100, { sheet.Add(Tree()) });
    sheet.Animation("pine0", 100, { sheet.Add(Pine()) });
    sheet.Animation("rock0", 100, { sheet.Add(Rock()) });
    sheet.Animation("bush0", 100, { sheet.Add(Bush()) });
    sheet.Animation("flowers0", 100, { sheet.Add(Flowers()) });
    sheet.Animation("cloud0", 100, { sheet.Add(Cloud()) });
    sheet.Finish();
}

} // namespace

void DrawWorld(const fs::path& out)
{
    // The client sizes the tiled ground by frame 0 (100 of it each way, snapped to its size as the
    // camera moves) and repeats the frame it shows: that frame holds four of frame 0, so that
    // the ground is drawn in a quarter of the pieces and still snaps without a seam.
    Sheet ground(out / "ground", 0.5f);
    PngImage tile = Ground();
    PngImage four(tile.width * 2, tile.height * 2);
    for (int y = 0; y < four.height; ++y)
        for (int x = 0; x < four.width; ++x)
            std::copy_n(tile.At(x % tile.width, y % tile.height), 4, four.At(x, y));
    ground.Add(tile);
    ground.Animation("grass", 100, { ground.Add(four) });
    ground.Finish();
    PropSheet(out);
    for (const Creature& c : creatures)
        AvatarSheet(out, c);
    PetSheet(out);

    // The band along the top of the lobby, in its own dark colours (the GUI draws server
    // pictures untinted): slate, a shade darker towards the bottom, over a thin accent line.
    PngImage hud(8, 64);
    for (int y = 0; y < hud.height; ++y) {
        float t = static_cast<float>(y) / (hud.height - 1);
        Rgba c = y >= hud.height - 2 ? Hex(0x3b82f6)
                                     : Rgba { (0x1f + (0x16 - 0x1f) * t) / 255, (0x27 + (0x1d - 0x27) * t) / 255,
                                           (0x36 + (0x29 - 0x36) * t) / 255, 1.0f };
        Paint(
            hud, [y](float, float py) { return py >= y && py < y + 1; }, c);
    }
    hud.Write(out / "hud.png");
}

} // namespace norvash::demo::art
