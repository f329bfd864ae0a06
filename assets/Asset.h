#pragma once

#include <memory>
#include <variant>

namespace norvash {

class AudioClip;
class SpriteData;
class Texture;

// One object of the asset cache: a picture, a sprite sheet or a sound, or nothing. Users take
// the kind they expect and get null for any other, which is how a picture is told from a
// sheet under the same kind of name.
class Asset {
public:
    Asset() = default;
    Asset(std::shared_ptr<Texture> texture) { Set(std::move(texture)); }
    Asset(std::shared_ptr<SpriteData> sheet) { Set(std::move(sheet)); }
    Asset(std::shared_ptr<AudioClip> clip) { Set(std::move(clip)); }

    explicit operator bool() const { return !std::holds_alternative<std::monostate>(value); }

    std::shared_ptr<Texture> GetTexture() const { return Take<Texture>(); }
    std::shared_ptr<SpriteData> GetSpriteData() const { return Take<SpriteData>(); }
    std::shared_ptr<AudioClip> GetAudioClip() const { return Take<AudioClip>(); }

    bool operator==(const Asset&) const = default;

private:
    template <class T> void Set(std::shared_ptr<T> p)
    {
        if (p)
            value = std::move(p);
    }
    template <class T> std::shared_ptr<T> Take() const
    {
        auto* p = std::get_if<std::shared_ptr<T>>(&value);
        return p ? *p : nullptr;
    }

    std::variant<std::monostate, std::shared_ptr<Texture>, std::shared_ptr<SpriteData>, std::shared_ptr<AudioClip>>
        value;
};

} // namespace norvash
