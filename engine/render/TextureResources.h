#pragma once

#include "engine/render/Texture.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace norvash {

// Pictures among the built-in resources (path without ending, ".png" or ".jpg" tried), decoded
// once and kept. Frame thread only.
class TextureResources {
public:
    // Null when there is no such picture or it does not decode.
    static std::shared_ptr<Texture> Load(std::string_view path);
    static void Clear() { cache_.clear(); }

private:
    static inline std::map<std::string, std::shared_ptr<Texture>, std::less<>> cache_;
};

} // namespace norvash
