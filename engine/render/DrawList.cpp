/*
 * Records a frame as a list of commands, compares two such lists and sends one on to another
 * device. Begin empties the list and sets the screen size, and the draw calls then append in
 * order. SameAs reads only recorded values, so it needs no living texture, while Replay follows
 * the texture pointers and must run while those textures exist. Replay makes three passes: forward
 * for the clips, backward for what is hidden, forward again to send.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace norvash {

namespace {

bool Same(float a, float b)
{
    // Comparing bits makes a NaN equal to itself, so a frame holding one does not count as changed
    // forever. In return 0 and -0 differ, which costs at most a needless redraw.
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

bool Same(const RectF& a, const RectF& b)
{
    return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.width, b.width) && Same(a.height, b.height);
}

bool Same(const Color& a, const Color& b)
{
    return Same(a.r, b.r) && Same(a.g, b.g) && Same(a.b, b.b) && Same(a.a, b.a);
}

bool Same(const DrawList::Command& a, const DrawList::Command& b)
{
    return a.kind == b.kind && a.flipX == b.flipX && a.filter == b.filter && a.serial == b.serial
        && Same(a.source, b.source) && Same(a.destination, b.destination) && Same(a.color, b.color);
}

// Whole pixels, edges included on the left and top.
struct Box {
    double left, top, right, bottom;
    // Written as negated comparisons so that a NaN edge counts as empty; right <= left would be
    // false for it.
    bool Empty() const { return !(right > left) || !(bottom > top); }
    bool Inside(const Box& o) const { return left >= o.left && top >= o.top && right <= o.right && bottom <= o.bottom; }
    double Area() const { return (right - left) * (bottom - top); }
};

Box Cut(const RectF& r, const Box& clip)
{
    // The rectangle's value comes first in each max and min because they return their first
    // argument when it is NaN, which Empty then catches.
    return { std::max(double(r.x), clip.left), std::max(double(r.y), clip.top),
        std::min(double(r.x) + r.width, clip.right), std::min(double(r.y) + r.height, clip.bottom) };
}

// How many of the largest opaque draws later in the frame are looked at.
constexpr size_t kCovers = 8;

} // namespace

void DrawList::Begin(Vec2 screen)
{
    screen_ = screen;
    commands_.clear();
}

void DrawList::DrawTexture(
    const Texture& texture, const RectF& source, const RectF& destination, Color tint, bool flipX, FilterMode filter)
{
    Command c;
    c.kind = Command::Kind::Texture;
    c.flipX = flipX;
    c.filter = filter;
    // The serial is what SameAs compares; the pointer kept beside it is only for Replay.
    c.serial = texture.Serial();
    c.texture = &texture;
    c.source = source;
    c.destination = destination;
    c.color = tint;
    commands_.push_back(c);
}

void DrawList::FillRect(const RectF& destination, Color color)
{
    Command c;
    c.kind = Command::Kind::Fill;
    c.destination = destination;
    c.color = color;
    commands_.push_back(c);
}

void DrawList::SetClip(const std::optional<RectF>& clip)
{
    Command c;
    c.kind = clip ? Command::Kind::Clip : Command::Kind::NoClip;
    if (clip)
        c.destination = *clip;
    // Clips that follow each other with nothing drawn between them: only the last counts.
    if (!commands_.empty()
        && (commands_.back().kind == Command::Kind::Clip || commands_.back().kind == Command::Kind::NoClip))
        commands_.back() = c;
    else
        commands_.push_back(c);
}

bool DrawList::SameAs(const DrawList& other) const
{
    // The sizes are compared first, so the loop below can index both lists with the same i.
    if (!Same(screen_.x, other.screen_.x) || !Same(screen_.y, other.screen_.y)
        || commands_.size() != other.commands_.size())
        return false;
    for (size_t i = 0; i < commands_.size(); ++i)
        if (!Same(commands_[i], other.commands_[i]))
            return false;
    return true;
}

void DrawList::Replay(RenderDevice& device) const
{
    // From the last draw back to the first: a draw whose pixels all lie inside a later opaque
    // draw is left out. The clip in force at each draw is needed first, so a forward pass
    // records it.
    const Box screen { 0, 0, double(screen_.x), double(screen_.y) };
    // Kept between calls to reuse its memory; assign resets every entry.
    thread_local std::vector<Box> clips;
    clips.assign(commands_.size(), screen);
    Box clip = screen;
    for (size_t i = 0; i < commands_.size(); ++i) {
        const Command& c = commands_[i];
        if (c.kind == Command::Kind::NoClip)
            clip = screen;
        else if (c.kind == Command::Kind::Clip)
            clip = Cut(c.destination, screen);
        clips[i] = clip;
    }
    skip_.assign(commands_.size(), 0);
    hidden_ = 0;
    Box covers[kCovers];
    size_t coverCount = 0;
    for (size_t i = commands_.size(); i-- > 0;) {
        const Command& c = commands_[i];
        if (c.kind == Command::Kind::Clip || c.kind == Command::Kind::NoClip)
            continue;
        const Box drawn = Cut(c.destination, clips[i]);
        // Nothing of this draw falls within its clip, so it is dropped without being counted in
        // hidden_, which is only for draws under a cover.
        if (drawn.Empty()) {
            skip_[i] = 1;
            continue;
        }
        // What the draw may touch, out to whole pixels and one more for rounding.
        const Box touched { std::floor(drawn.left) - 1, std::floor(drawn.top) - 1, std::ceil(drawn.right) + 1,
            std::ceil(drawn.bottom) + 1 };
        bool hidden = false;
        // The covers come from draws later in the list, as the loop runs backward. One cover must
        // hold the whole draw; two that hide it only together do not count.
        for (size_t k = 0; k < coverCount && !hidden; ++k)
            hidden = touched.Inside(covers[k]);
        if (hidden) {
            skip_[i] = 1;
            ++hidden_;
            // A hidden draw need not become a cover itself, since its area already lies within
            // one.
            continue;
        }
        // Opacity needs both a full tint alpha and, for a picture, a texture without transparency,
        // or what lies below would show through.
        const bool opaque = c.color.a >= 1 && (c.kind == Command::Kind::Fill || (c.texture && c.texture->Opaque()));
        if (!opaque)
            continue;
        // What the draw surely covers: in to whole pixels and one more for rounding.
        const Box covered { std::ceil(drawn.left) + 1, std::ceil(drawn.top) + 1, std::floor(drawn.right) - 1,
            std::floor(drawn.bottom) - 1 };
        if (covered.Empty())
            continue;
        if (coverCount < kCovers) {
            covers[coverCount++] = covered;
        } else {
            // With the table full, the smallest cover gives way to a larger one. Losing a cover
            // only means that some hidden draws are sent after all; the picture stays the same.
            size_t smallest = 0;
            for (size_t k = 1; k < kCovers; ++k)
                if (covers[k].Area() < covers[smallest].Area())
                    smallest = k;
            if (covers[smallest].Area() < covered.Area())
                covers[smallest] = covered;
        }
    }
    // Sent in recorded order, because blending depends on it. Clip changes go out even when the
    // draws under them are skipped.
    for (size_t i = 0; i < commands_.size(); ++i) {
        const Command& c = commands_[i];
        switch (c.kind) {
        case Command::Kind::Texture:
            if (!skip_[i])
                device.DrawTexture(*c.texture, c.source, c.destination, c.color, c.flipX, c.filter);
            break;
        case Command::Kind::Fill:
            if (!skip_[i])
                device.FillRect(c.destination, c.color);
            break;
        case Command::Kind::Clip:
            device.SetClip(c.destination);
            break;
        case Command::Kind::NoClip:
            device.SetClip(std::nullopt);
            break;
        }
    }
}

} // namespace norvash
