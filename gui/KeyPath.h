#pragma once

#include <string>
#include <vector>

namespace norvash {

// The key at offset in a GUI message's key path, or null when offset lies outside the path.
// Every node kind and setter starts its Set with it.
inline const std::string* KeyAt(const std::vector<std::string>& keys, int offset)
{
    return offset >= 0 && offset < static_cast<int>(keys.size()) ? &keys[offset] : nullptr;
}

} // namespace norvash
