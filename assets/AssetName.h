#pragma once

#include <string_view>

namespace norvash {

// A picture or sound name as the server sends it: an asset name, optionally followed by ":" and
// a frame number of a sprite sheet. Only the last ":" can start a frame number, and only when
// everything after it is decimal digits, so that an absolute name such as
// "http://host:8080/a.png" stays whole and "http://host:8080/a.spr:3" is frame 3 of that sheet.
struct AssetName {
    // What goes to the loader.
    std::string_view asset;
    // The decimal digits after the last ":", empty when the name has no frame part.
    std::string_view frame;

    static AssetName Split(std::string_view name)
    {
        size_t colon = name.rfind(':');
        if (colon == std::string_view::npos || colon + 1 == name.size())
            return { name, {} };
        std::string_view digits = name.substr(colon + 1);
        for (char c : digits)
            if (c < '0' || c > '9')
                return { name, {} };
        return { name.substr(0, colon), digits };
    }
};

} // namespace norvash
