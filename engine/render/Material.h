#pragma once

#include "engine/render/Texture.h"

#include <optional>
#include <string_view>

namespace norvash {

// How a sprite renderer draws its sprite. Materials are shared: renderers point at one of the
// built-in ones. The fading materials draw the sprite at a fraction of its alpha, one with
// bilinear and one with point filtering whatever the texture's own filter.
class Material {
public:
    static const Material* Default();
    static const Material* FadeBilinear();
    static const Material* FadePoint();
    // One of "Default", "FadeBilinear", "FadePoint"; null for other names.
    static const Material* Find(std::string_view name);

    std::string_view Name() const { return name_; }
    // Multiplies the renderer's alpha.
    float AlphaScale() const { return alphaScale_; }
    // The filter to draw with, or nothing for the texture's own.
    std::optional<FilterMode> Filter() const { return filter_; }

private:
    constexpr Material(std::string_view name, float alphaScale, std::optional<FilterMode> filter)
        : name_(name)
        , alphaScale_(alphaScale)
        , filter_(filter)
    { }
    std::string_view name_;
    float alphaScale_;
    std::optional<FilterMode> filter_;
};

} // namespace norvash
