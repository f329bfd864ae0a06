/*
 * Builds a sprite sheet from one block of bytes or from a folder of loose pictures, then answers
 * which sprite an animation shows at a given time. Both ways of building fill sprites and pass
 * each animation through AddAnimation, which keeps the name order and the lookup map in step, and
 * both add a default animation when none was read. Afterwards FrameEntry turns an entry array and
 * a time into a frame entry, and GetSprite turns that into a sprite and a mirroring flag.
 */
#include "assets/SpriteData.h"

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

namespace norvash {

namespace {

// Reads the little-endian fields of a sheet and fails, naming the offset, when it ends early.
class SheetReader {
public:
    explicit SheetReader(std::span<const uint8_t> data)
        : data_(data)
    { }

    std::span<const uint8_t> Take(size_t n)
    {
        // Since pos_ never passes the end, the subtraction cannot wrap, while pos_ + n could for a
        // huge n.
        if (data_.size() - pos_ < n)
            throw SpriteDataError("sprite sheet ends early: " + std::to_string(n) + " bytes needed at offset "
                + std::to_string(pos_) + " of " + std::to_string(data_.size()));
        auto part = data_.subspan(pos_, n);
        pos_ += n;
        return part;
    }
    uint8_t U8() { return Take(1)[0]; }
    uint16_t U16()
    {
        auto b = Take(2);
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    int16_t S16() { return static_cast<int16_t>(U16()); }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

// The marker's top two bits choose the result and its low six bits are the sprite count, so 0x45
// means 5 sprites at 16 pixels per unit.
float PixelsPerUnit(uint8_t marker, float scale)
{
    if (marker < 0x40)
        return scale;
    if (marker < 0xC0)
        return 16;
    return 128;
}

// GetSprite returns references, so "no sprite" needs an object that outlives the call.
const Sprite& NoSprite()
{
    static const Sprite none;
    return none;
}

std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace

SpriteData::SpriteData(std::span<const uint8_t> data)
    : SpriteData(data, Settings::Current())
{ }

SpriteData::SpriteData(std::span<const uint8_t> data, Settings settings)
{
    SheetReader in(data);
    uint32_t low = in.U16();
    uint32_t high = in.U8();
    // The length is a 24-bit little-endian number: bytes 10 27 01 (hex) give 0x2710 + 0x10000 =
    // 75536.
    uint32_t length = low + (high << 16);
    auto image = in.Take(length);

    // An image that does not decode is not fatal: the rest is still parsed, with a height of 0 and
    // sprites that hold no texture.
    texture = Texture::Decode(image);
    if (texture)
        texture->SetFilter(settings.antialiasing ? FilterMode::Bilinear : FilterMode::Point);
    else if (Log::IsEnabled())
        Log::Error("Sprite sheet image does not decode");
    float textureHeight = texture ? static_cast<float>(texture->Height()) : 0;

    uint8_t marker = in.U8();
    float pixelsPerUnit = PixelsPerUnit(marker, settings.scale);
    int count = marker & 0x3F;
    sprites.resize(count);
    for (int i = 0; i < count; ++i) {
        float x = in.U16();
        float y = in.U16();
        float w = in.U16();
        float h = in.U16();
        float px = in.S16();
        float py = in.S16();
        Sprite& s = sprites[i];
        s.texture = texture;
        // The sheet counts y from the top, the rectangle from the bottom: in a texture 64 high, y
        // 10 and h 16 give 64 - 10 - 16 = 38.
        s.rect = { x, textureHeight - y - h, w, h };
        // (px, py) is the frame's top-left corner seen from the pivot, y growing downward. An
        // empty rectangle has no meaningful pivot; its centre keeps the numbers finite.
        s.pivot = { w > 0 ? -px / w : 0.5f, h > 0 ? py / h + 1 : 0.5f };
        s.pixelsPerUnit = pixelsPerUnit;
    }

    int animations = in.U8();
    for (int a = 0; a < animations; ++a) {
        int nameLength = in.U8();
        auto nameBytes = in.Take(nameLength);
        std::string name(nameBytes.begin(), nameBytes.end());
        std::vector<uint16_t> entries;
        // The first byte is the frame time, which becomes entry 0; the frame count that follows is
        // not stored, as the array's size gives it.
        entries.push_back(in.U8());
        int frames = in.U8();
        auto frameBytes = in.Take(frames);
        entries.insert(entries.end(), frameBytes.begin(), frameBytes.end());
        AddAnimation(std::move(name), std::move(entries));
    }
    if (order.empty())
        AddDefaultAnimation();
}

SpriteData::SpriteData()
    : SpriteData(LooseFolder())
{ }

SpriteData::SpriteData(const std::filesystem::path& folder)
{
    constexpr int kSlots = 99;
    sprites.resize(kSlots);
    for (int n = 0; n < kSlots; ++n) {
        auto bytes = ReadFile(folder / (std::to_string(n) + ".png"));
        // The first missing number ends the search, so a gap hides the later pictures. A picture
        // that does not decode only leaves its own slot empty, and the numbers after it stay
        // right.
        if (!bytes)
            break;
        auto picture = Texture::Decode(*bytes);
        if (!picture) {
            if (Log::IsEnabled())
                Log::Error("Sprite frame does not decode " + std::to_string(n) + ".png");
            continue;
        }
        sprites[n] = Sprite::Whole(picture, scale);
        if (!texture)
            texture = picture;
    }

    // A missing data.txt reads as no lines, which leads to the default animation.
    std::ifstream text(folder / "data.txt");
    std::string line;
    int lineNumber = 0;
    while (std::getline(text, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t space = line.find(' ');
        std::string name = line.substr(0, space);
        std::vector<uint16_t> entries;
        // "Walk 10 0 129" gives the name Walk and the entries 10, 0, 129. Exactly one space
        // separates words: a doubled or trailing one makes an empty piece, which throws below.
        while (space != std::string::npos) {
            size_t start = space + 1;
            space = line.find(' ', start);
            std::string_view piece
                = std::string_view(line).substr(start, space == std::string::npos ? std::string::npos : space - start);
            uint16_t value = 0;
            auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
            if (ec != std::errc() || end != piece.data() + piece.size())
                throw SpriteDataError("data.txt line " + std::to_string(lineNumber) + ": \"" + std::string(piece)
                    + "\" is not a frame number from 0 to 65535");
            entries.push_back(value);
        }
        AddAnimation(std::move(name), std::move(entries));
    }
    if (order.empty())
        AddDefaultAnimation();
}

std::filesystem::path SpriteData::LooseFolder()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::filesystem::current_path(ec).parent_path();
    // An executable at /opt/game/bin/client gives /opt/game.
    return exe.parent_path().parent_path();
}

void SpriteData::AddAnimation(std::string name, std::vector<uint16_t> entries)
{
    if (name.find("Front") != std::string::npos)
        hasFront = true;
    // When the name exists, try_emplace leaves entries unmoved, so the assignment below can still
    // use them. A repeated name thus takes the new entries but keeps its first place in order.
    auto [it, fresh] = animation.try_emplace(name, std::move(entries));
    if (fresh)
        order.push_back(std::move(name));
    else
        it->second = std::move(entries);
}

void SpriteData::AddDefaultAnimation()
{
    // Shows sprite 0 all the time, under the empty name.
    AddAnimation("", { 10, 0 });
}

const std::vector<std::string>& SpriteData::GetAnimations() const
{
    return order;
}

const std::vector<uint16_t>& SpriteData::GetAnimation(std::string_view name) const
{
    auto it = animation.find(name);
    if (it == animation.end())
        throw std::out_of_range("sprite sheet has no animation \"" + std::string(name) + "\"");
    return it->second;
}

bool SpriteData::HasAnimation(std::string_view name) const
{
    return animation.find(name) != animation.end();
}

int SpriteData::FrameEntry(const std::vector<uint16_t>& animation, float time)
{
    if (animation.size() < 2 || animation[0] == 0)
        return -1;
    size_t frames = animation.size() - 1;
    float step = time * 100.0f / static_cast<float>(animation[0]);
    if (!(step >= 0)) // negative or NaN: the first frame
        step = 0;
    // Beyond 2^53 hundredths the frame is arbitrary anyway; the cap keeps the conversion defined.
    constexpr float kCap = 9.0e15f;
    uint64_t k = static_cast<uint64_t>(std::min(step, kCap));
    // Entry 0 is the frame time, hence the 1 +. With entries 10, 4, 5, 6 and time 0.35, step is
    // 3.5 and k is 3; 3 % 3 = 0 picks entry 1, sprite 4, so the animation has started over.
    return animation[1 + k % frames];
}

const Sprite& SpriteData::GetSprite(const std::vector<uint16_t>& animation, float time, bool& flip) const
{
    int e = FrameEntry(animation, time);
    if (e < 0) {
        flip = false;
        return NoSprite();
    }
    // Entry 130 is sprite 2 mirrored. The flag is set only when that sprite exists.
    const Sprite& sprite = GetSprite(e % 128);
    flip = sprite && e > 127;
    return sprite;
}

const Sprite& SpriteData::GetSprite(int i) const
{
    if (i < 0 || static_cast<size_t>(i) >= sprites.size())
        return NoSprite();
    return sprites[i];
}

} // namespace norvash
