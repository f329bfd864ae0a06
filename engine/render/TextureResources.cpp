#include "engine/render/TextureResources.h"

#include "engine/scene/Resources.h"

namespace norvash {

std::shared_ptr<Texture> TextureResources::Load(std::string_view path)
{
    if (auto it = cache_.find(path); it != cache_.end())
        return it->second;
    std::shared_ptr<Texture> texture;
    if (auto bytes = Resources::ReadBytes(path, { ".png", ".jpg", ".jpeg", "" }))
        texture = Texture::Decode(*bytes);
    // A missing picture is remembered too, so that a template naming it does not read the disk
    // at every copy.
    cache_.emplace(std::string(path), texture);
    return texture;
}

} // namespace norvash
