#pragma once

#include "engine/render/Sprite.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace norvash {

// A sheet that cannot be read: it ends before its last field, or a loose folder's data.txt
// holds something that is not a frame number.
class SpriteDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A decoded sprite sheet: one texture, the sprites cut from it and the named animations that
// play them. It is immutable once built and shared by every player and picture that uses it.
//
// An animation is an entry array: entry 0 is the time each frame shows, in hundredths of a
// second; every later entry is a frame, whose low 7 bits are the sprite number and whose value
// above 127 mirrors it horizontally.
class SpriteData {
public:
    // Read at decode time; a sheet keeps what it was decoded with.
    static inline bool antialiasing = true;
    static inline float scale = 100;

    // What a decode takes from the static settings, captured on the frame thread so that a
    // sheet can be decoded on another one.
    struct Settings {
        bool antialiasing = true;
        float scale = 100;
        static Settings Current() { return { SpriteData::antialiasing, SpriteData::scale }; }
    };

    // Decodes a whole sheet held in memory; throws SpriteDataError when it ends early.
    explicit SpriteData(std::span<const uint8_t> data);
    SpriteData(std::span<const uint8_t> data, Settings settings);
    // The loose-folder form: 0.png, 1.png, ... and data.txt in the folder above the
    // application's own (LooseFolder()).
    SpriteData();
    // The loose-folder form read from a given folder.
    explicit SpriteData(const std::filesystem::path& folder);

    // The folder the loose-folder form reads: the parent of the folder holding the executable.
    static std::filesystem::path LooseFolder();

    // Every animation name, in the order the names were first read.
    const std::vector<std::string>& GetAnimations() const;
    // The stored entry array of an animation; throws std::out_of_range for a name the sheet
    // does not have (callers test HasAnimation where it may be missing).
    const std::vector<uint16_t>& GetAnimation(std::string_view name) const;
    bool HasAnimation(std::string_view name) const;

    // The sprite to show for an entry array at time seconds after the animation started, and
    // whether to mirror it. An animation without frames, a frame time of 0 or a sprite number
    // past the sheet's sprites give no sprite (and no mirroring).
    const Sprite& GetSprite(const std::vector<uint16_t>& animation, float time, bool& flip) const;
    // Sprite number i, or no sprite when the sheet has no such sprite.
    const Sprite& GetSprite(int i) const;

    // The frame entry shown at time, or -1 when the animation has nothing to show. Pure
    // arithmetic, shared by GetSprite and the tools.
    static int FrameEntry(const std::vector<uint16_t>& animation, float time);

    const std::shared_ptr<Texture>& GetTexture() const { return texture; }

    // True when any animation's name contains "Front": the object then decides mirroring.
    bool hasFront = false;
    std::vector<Sprite> sprites;

private:
    void AddAnimation(std::string name, std::vector<uint16_t> entries);
    void AddDefaultAnimation();

    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
    };

    std::shared_ptr<Texture> texture;
    std::vector<std::string> order;
    std::unordered_map<std::string, std::vector<uint16_t>, NameHash, std::equal_to<>> animation;
};

} // namespace norvash
