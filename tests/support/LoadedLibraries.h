#pragma once

#include <link.h>

#include <string_view>

namespace norvash::test {

// Whether a shared object whose path contains name is loaded in this process now (those the
// program started with and those opened since).
inline bool IsLoaded(std::string_view name)
{
    struct Search {
        std::string_view name;
        bool found = false;
    } search { name };
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            s->found = s->found
                || (info->dlpi_name && std::string_view(info->dlpi_name).find(s->name) != std::string_view::npos);
            return 0;
        },
        &search);
    return search.found;
}

} // namespace norvash::test
