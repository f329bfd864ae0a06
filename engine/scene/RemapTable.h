#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace norvash {

// Old address to new address, for the objects and components of a copied subtree. Filled once
// per copy and then only looked up, so it is a flat table with open addressing, held in the
// table itself up to a few dozen entries (a template of some thirty objects needs no
// allocation at all) and on the heap beyond; a node-based map made an allocation for every
// object and component copied.
class RemapTable {
public:
    using Entry = std::pair<const void*, void*>;

    RemapTable() = default;
    RemapTable(const RemapTable&) = delete;
    RemapTable& operator=(const RemapTable&) = delete;

    // The new address stored for old (null until one is set).
    void*& operator[](const void* old)
    {
        assert(old);
        if ((count_ + 1) * 2 > capacity_)
            Grow();
        Entry& slot = slots_[Slot(old)];
        if (!slot.first) {
            slot.first = old;
            ++count_;
        }
        return slot.second;
    }

    // The entry for old, or end().
    const Entry* find(const void* old) const
    {
        if (!old)
            return end();
        const Entry& slot = slots_[Slot(old)];
        return slot.first ? &slot : end();
    }
    const Entry* end() const { return nullptr; }
    size_t size() const { return count_; }

private:
    static constexpr size_t kInline = 128;
    static constexpr int kInlineShift = 64 - 7;
    static_assert(size_t { 1 } << (64 - kInlineShift) == kInline);

    // The slot holding key, or the empty slot where it belongs; the table is never full.
    size_t Slot(const void* key) const
    {
        size_t mask = capacity_ - 1;
        // Fibonacci hashing: the high bits of the address times 2^64 / phi.
        auto i = static_cast<size_t>(
            (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull) >> shift_);
        while (slots_[i].first && slots_[i].first != key)
            i = (i + 1) & mask;
        return i;
    }

    void Grow()
    {
        std::vector<Entry> old(slots_, slots_ + capacity_);
        heap_.assign(capacity_ * 2, Entry {});
        slots_ = heap_.data();
        capacity_ = heap_.size();
        --shift_;
        for (const Entry& e : old)
            if (e.first)
                slots_[Slot(e.first)] = e;
    }

    Entry inline_[kInline] {};
    std::vector<Entry> heap_;
    Entry* slots_ = inline_;
    size_t capacity_ = kInline;
    size_t count_ = 0;
    int shift_ = kInlineShift;
};

} // namespace norvash
