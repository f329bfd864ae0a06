#pragma once

#include "engine/scene/Component.h"

#include <climits>
#include <cstddef>
#include <typeinfo>
#include <utility>
#include <vector>

namespace norvash {

// A cast from a component to one of the UI's interfaces (Graphic, LayoutSource, ...) for the
// per-frame walks. dynamic_cast compares type names and costs most of a layout pass; the
// offset of an interface inside a component of a given kind never changes (no virtual bases),
// so it is found once per kind and kept.
template <class Interface> class UiCast {
public:
    static Interface* From(Component* c)
    {
        const std::type_info* type = &typeid(*c);
        for (const auto& [known, offset] : kinds_)
            if (known == type)
                return offset == kNone ? nullptr : reinterpret_cast<Interface*>(reinterpret_cast<char*>(c) + offset);
        Interface* cast = dynamic_cast<Interface*>(c);
        kinds_.emplace_back(type, cast ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(c) : kNone);
        return cast;
    }
    static const Interface* From(const Component* c) { return From(const_cast<Component*>(c)); }

private:
    static constexpr std::ptrdiff_t kNone = PTRDIFF_MIN;
    static inline std::vector<std::pair<const std::type_info*, std::ptrdiff_t>> kinds_;
};

} // namespace norvash
