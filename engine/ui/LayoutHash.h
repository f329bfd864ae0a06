#pragma once

#include "engine/core/Vec2.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    // Eight bytes at a time, each word multiplied by its own odd factor and the products
    // summed, so that the multiplications do not wait on one another (canvases hash every text
    // of their layout when they check it); the sum goes into the chain once.
    void Add(std::string_view s)
    {
        const char* p = s.data();
        size_t n = s.size();
        uint64_t sum = static_cast<uint64_t>(n) * 0x9e3779b97f4a7c15ull;
        uint64_t factor = 0xff51afd7ed558ccdull;
        for (; n >= 8; n -= 8, p += 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            sum += w * factor;
            factor += 0x9e3779b97f4a7c16ull; // Stays odd.
        }
        if (n > 0) {
            uint64_t w = 0;
            std::memcpy(&w, p, n);
            sum += w * factor;
        }
        Add(sum);
    }
    void Add(const void* p) { Add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }
    uint64_t Value() const { return value_; }

private:
    uint64_t value_ = 0xcbf29ce484222325ull;
};

} // namespace norvash
