#include "engine/render/Material.h"

namespace norvash {

namespace {
// A faded sprite keeps enough of itself to be recognised behind what is in front of it.
constexpr float kFadeAlpha = 0.4f;
} // namespace

const Material* Material::Default()
{
    static const Material m("Default", 1, std::nullopt);
    return &m;
}

const Material* Material::FadeBilinear()
{
    static const Material m("FadeBilinear", kFadeAlpha, FilterMode::Bilinear);
    return &m;
}

const Material* Material::FadePoint()
{
    static const Material m("FadePoint", kFadeAlpha, FilterMode::Point);
    return &m;
}

const Material* Material::Find(std::string_view name)
{
    for (const Material* m : { Default(), FadeBilinear(), FadePoint() })
        if (m->Name() == name)
            return m;
    return nullptr;
}

} // namespace norvash
