#include "net/SmallString.h"

#include <ostream>

namespace norvash {

void SmallString::Init(const char* s, size_t n)
{
    if (n <= kInlineCapacity) {
        SetEmpty();
        // An empty view may have no data pointer, which memcpy must not be given.
        if (n > 0)
            std::memcpy(raw, s, n);
        raw[kInlineCapacity] = static_cast<char>(kInlineCapacity - n);
        return;
    }
    char* p = new char[n + 1];
    std::memcpy(p, s, n);
    p[n] = 0;
    std::memcpy(raw, &p, sizeof p);
    std::memcpy(raw + sizeof p, &n, sizeof n);
    raw[kInlineCapacity] = static_cast<char>(kHeap);
}

void SmallString::Assign(const char* s, size_t n)
{
    if (IsHeap() && n <= HeapSize() && n > kInlineCapacity) {
        // Reuse the heap room; s may lie inside it.
        char* p = const_cast<char*>(HeapData());
        std::memmove(p, s, n);
        p[n] = 0;
        std::memcpy(raw + sizeof p, &n, sizeof n);
        return;
    }
    SmallString copy;
    copy.Init(s, n);
    *this = std::move(copy);
}

void SmallString::FreeHeap()
{
    delete[] HeapData();
}

std::string SmallString::Concat(std::string_view a, std::string_view b)
{
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a);
    out.append(b);
    return out;
}

std::ostream& operator<<(std::ostream& out, const SmallString& s)
{
    return out << s.view();
}

} // namespace norvash
