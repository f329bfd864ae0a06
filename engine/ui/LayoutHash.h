#pragma once

#include "engine/core/Vec2.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace norvash {

// Folds layout inputs into one number, so that a canvas can tell whether anything its layout
// depends on changed since the last pass.
class LayoutHash {
public:
    void Add(uint64_t v) { value_ = (value_ ^ v) * 0x100000001b3ull + (value_ >> 29); }
    void Add(float v) { Add(static_cast<uint64_t>(std::bit_cast<uint32_t>(v))); }
    void Add(int v) { Add(static_cast<uint64_t>(static_cast<uint32_t>(v))); }
    void Add(bool v) { Add(static_cast<uint64_t>(v ? 0x9e37 : 0x51ed)); }
    void Add(Vec2 v)
    {
        Add(v.x);
        Add(v.y);
    }
    void Add(std::string_view s) { Add(static_cast<uint64_t>(std::hash<std::string_view> {}(s))); }
    void Add(const void* p) { Add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }
    uint64_t Value() const { return value_; }

private:
    uint64_t value_ = 0xcbf29ce484222325ull;
};

} // namespace norvash
