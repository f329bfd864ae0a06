#pragma once

#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

namespace norvash {

static_assert(std::endian::native == std::endian::little, "the inline form is built little-endian");

// Writes the 32-byte inline form of the n <= 31 bytes at src (reading none beyond them) and
// returns whether they are all ASCII; also gives the string's Bucket() when asked.
[[gnu::always_inline]] inline bool CopyShort(char* dst, const char* src, size_t n, unsigned* bucket = nullptr);
// The same where 32 bytes from src may be read (the bytes past the n are read and dropped):
// the form is made by two 16-byte moves and masks, with no branch on n.
[[gnu::always_inline]] inline bool CopyShortWide(char* dst, const char* src, size_t n, unsigned* bucket = nullptr);
// The same, returning a mask of the bytes that are not ASCII instead (0 when all are): the
// masks of a key and its text are joined and tested once.
[[gnu::always_inline]] inline unsigned CopyShortWideMask(char* dst, const char* src, size_t n, unsigned* bucket = nullptr);

// An owned, NUL-terminated string of bytes that keeps up to 31 bytes inside itself, so that
// the keys and short texts of protocol values cost no allocation; longer strings live on the
// heap. It reads as a std::string_view (view()), converts to std::string, and compares with
// any string. It is not a container (no begin or end), so that generic code (JSON, test
// printers) takes it as the string it converts to. A moved-from string is empty.
//
// The 32 bytes hold either the characters, zeros after them, and in the last byte 31 minus
// their count (so that a string of 31 bytes ends in its own terminator), or a heap pointer and
// a size with kHeap in the last byte. An inline string is thus one exact pattern of 32 bytes:
// two are equal when their bytes are, which keeps comparing keys to a couple of instructions.
class SmallString {
public:
    static constexpr size_t kInlineCapacity = 31;

    SmallString() noexcept { SetEmpty(); }
    SmallString(std::string_view s) { Init(s.data(), s.size()); }
    SmallString(const std::string& s) { Init(s.data(), s.size()); }
    SmallString(const char* s) { Init(s, std::strlen(s)); }
    SmallString(const SmallString& other) { Init(other.data(), other.size()); }
    SmallString(SmallString&& other) noexcept
    {
        std::memcpy(raw, other.raw, sizeof raw);
        other.SetEmpty();
    }
    SmallString& operator=(const SmallString& other)
    {
        if (this != &other)
            Assign(other.data(), other.size());
        return *this;
    }
    SmallString& operator=(SmallString&& other) noexcept
    {
        if (this != &other) {
            Release();
            std::memcpy(raw, other.raw, sizeof raw);
            other.SetEmpty();
        }
        return *this;
    }
    SmallString& operator=(std::string_view s)
    {
        Assign(s.data(), s.size());
        return *this;
    }
    SmallString& operator=(const std::string& s) { return *this = std::string_view(s); }
    SmallString& operator=(const char* s) { return *this = std::string_view(s); }
    ~SmallString() { Release(); }

    const char* data() const { return IsHeap() ? HeapData() : raw; }
    const char* c_str() const { return data(); }
    size_t size() const { return IsHeap() ? HeapSize() : kInlineCapacity - Tag(); }
    size_t length() const { return size(); }
    bool empty() const { return size() == 0; }
    char operator[](size_t i) const { return data()[i]; }
    char front() const { return data()[0]; }
    char back() const { return data()[size() - 1]; }
    bool IsInline() const { return !IsHeap(); }

    std::string_view view() const { return { data(), size() }; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(data(), size()); }
    operator std::string() const { return str(); }

    // Replaces the contents with n bytes of src; at most kInlineCapacity bytes are copied by a
    // few fixed-size moves. Returns whether every byte is below 0x80 (ASCII), which the
    // decoder uses to skip the UTF-8 repair of plain text.
    bool AssignChecked(const char* src, size_t n);
    // The same for n <= kInlineCapacity.
    bool AssignShort(const char* src, size_t n)
    {
        Release();
        return CopyShort(raw, src, n);
    }
    // The same where 32 bytes from src may be read.
    bool AssignShortWide(const char* src, size_t n)
    {
        Release();
        return CopyShortWide(raw, src, n);
    }
    // A number from 0 to 255 that equal strings share: a cheap first test of whether a string
    // may equal one of a set (the decoder's test for a repeated key).
    unsigned Bucket() const
    {
        if (IsHeap())
            return 255;
        uint64_t word;
        std::memcpy(&word, raw, sizeof word);
        return BucketOf(word, kInlineCapacity - Tag());
    }
    // The bucket of an inline string from its first eight bytes and its length (which keeps
    // apart keys that share their first eight bytes and differ in length, and is at hand in a
    // register where a decoder copies the string).
    static unsigned BucketOf(uint64_t firstWord, size_t length)
    {
        return unsigned(((firstWord ^ length) * 0x9E3779B97F4A7C15ull) >> 56);
    }

    friend bool operator==(const SmallString& a, const SmallString& b)
    {
        if (!a.IsHeap() && !b.IsHeap())
            return std::memcmp(a.raw, b.raw, sizeof a.raw) == 0;
        return a.view() == b.view();
    }
    friend bool operator==(const SmallString& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const SmallString& a, const std::string& b) { return a.view() == std::string_view(b); }
    friend bool operator==(const SmallString& a, const char* b) { return a.view() == std::string_view(b); }
    friend std::strong_ordering operator<=>(const SmallString& a, const SmallString& b)
    {
        return a.view() <=> b.view();
    }
    friend std::strong_ordering operator<=>(const SmallString& a, std::string_view b) { return a.view() <=> b; }

    friend std::string operator+(const SmallString& a, std::string_view b) { return Concat(a.view(), b); }
    friend std::string operator+(std::string_view a, const SmallString& b) { return Concat(a, b.view()); }
    friend std::string operator+(const SmallString& a, const std::string& b) { return Concat(a.view(), b); }
    friend std::string operator+(const std::string& a, const SmallString& b) { return Concat(a, b.view()); }
    friend std::string operator+(std::string&& a, const SmallString& b) { return std::move(a.append(b.view())); }
    friend std::string operator+(const SmallString& a, const char* b) { return Concat(a.view(), b); }
    friend std::string operator+(const char* a, const SmallString& b) { return Concat(a, b.view()); }
    friend std::string operator+(const SmallString& a, const SmallString& b) { return Concat(a.view(), b.view()); }
    friend std::string& operator+=(std::string& a, const SmallString& b) { return a.append(b.view()); }

    friend std::ostream& operator<<(std::ostream& out, const SmallString& s);

private:
    // The map decoder writes the inline form of keys and texts in place (CopyShort), into
    // strings made by the constructor below, which leaves all 32 bytes for it to write.
    friend class ValueMap;
    struct ToBeWritten { };
    explicit SmallString(ToBeWritten) noexcept { }

    static constexpr uint8_t kHeap = 0xFF;

    uint8_t Tag() const { return static_cast<uint8_t>(raw[kInlineCapacity]); }
    bool IsHeap() const { return Tag() == kHeap; }
    const char* HeapData() const
    {
        const char* p;
        std::memcpy(&p, raw, sizeof p);
        return p;
    }
    size_t HeapSize() const
    {
        size_t n;
        std::memcpy(&n, raw + sizeof(char*), sizeof n);
        return n;
    }
    void SetEmpty()
    {
        std::memset(raw, 0, sizeof raw);
        raw[kInlineCapacity] = static_cast<char>(kInlineCapacity);
    }
    void Init(const char* s, size_t n);
    void Assign(const char* s, size_t n);
    void Release()
    {
        if (IsHeap())
            FreeHeap();
    }
    void FreeHeap();
    static std::string Concat(std::string_view a, std::string_view b);

    alignas(8) char raw[kInlineCapacity + 1];
};

[[gnu::always_inline]] inline bool CopyShort(char* dst, const char* src, size_t n, unsigned* bucket)
{
    // The four words of the inline form are built in registers and stored whole, so that the
    // loads that soon follow (the key's bucket, its tag) are served from those stores.
    auto load8 = [](const char* p) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    uint64_t w0 = 0, w1 = 0, w2 = 0, w3 = 0;
    if (n >= 8) {
        const size_t rest = n % 8;
        const uint64_t tail = rest ? load8(src + n - 8) >> ((8 - rest) * 8) : 0;
        w0 = load8(src);
        if (n < 16) {
            w1 = tail;
        } else {
            w1 = load8(src + 8);
            if (n < 24) {
                w2 = tail;
            } else {
                w2 = load8(src + 16);
                w3 = tail;
            }
        }
    } else if (n >= 4) {
        uint32_t lo, hi;
        std::memcpy(&lo, src, 4);
        std::memcpy(&hi, src + n - 4, 4);
        w0 = lo | (uint64_t(hi) << ((n - 4) * 8));
    } else if (n > 0) {
        w0 = uint64_t(uint8_t(src[0])) | (uint64_t(uint8_t(src[n / 2])) << (n / 2 * 8))
            | (uint64_t(uint8_t(src[n - 1])) << ((n - 1) * 8));
    }
    const bool ascii = ((w0 | w1 | w2 | w3) & 0x8080808080808080ull) == 0;
    if (bucket)
        *bucket = SmallString::BucketOf(w0, n);
    w3 |= uint64_t(31 - n) << 56;
    std::memcpy(dst, &w0, 8);
    std::memcpy(dst + 8, &w1, 8);
    std::memcpy(dst + 16, &w2, 8);
    std::memcpy(dst + 24, &w3, 8);
    return ascii;
}

namespace detail {

// For each length n <= 31, the masks that make the inline form from 32 bytes read whole: the
// bytes to keep (the first n) and the last byte, 31 - n, for the second half; one cache line
// a length.
struct alignas(64) ShortForm {
    int8_t keep[32];
    int8_t tag[16];
    int8_t unused[16];
};
struct ShortForms {
    ShortForm of[32];
};
inline constexpr ShortForms kShortForms = [] {
    ShortForms f {};
    for (int n = 0; n < 32; ++n) {
        for (int i = 0; i < 32; ++i)
            f.of[n].keep[i] = i < n ? int8_t(-1) : int8_t(0);
        f.of[n].tag[15] = int8_t(31 - n);
    }
    return f;
}();

} // namespace detail

[[gnu::always_inline]] inline unsigned CopyShortWideMask(char* dst, const char* src, size_t n, unsigned* bucket)
{
    // Vectors of 16 bytes, as the processor's vector registers hold them (SSE2, NEON); the
    // masks for n come from a table, which takes fewer instructions than making them.
    using Bytes16 = int8_t __attribute__((vector_size(16)));
    using Words2 = uint64_t __attribute__((vector_size(16)));
    Bytes16 a, b, keepLow, keepHigh, tag;
    std::memcpy(&a, src, 16);
    std::memcpy(&b, src + 16, 16);
    const detail::ShortForm& form = detail::kShortForms.of[n];
    std::memcpy(&keepLow, form.keep, 16);
    std::memcpy(&keepHigh, form.keep + 16, 16);
    std::memcpy(&tag, form.tag, 16);
    a &= keepLow;
    b = (b & keepHigh) | tag;
    const Bytes16 any = a | b;
#if defined(__SSE2__)
    using Chars16 = char __attribute__((vector_size(16)));
    const unsigned nonAscii = unsigned(__builtin_ia32_pmovmskb128(Chars16(any)));
#else
    const Words2 words = Words2(any);
    const unsigned nonAscii = ((words[0] | words[1]) & 0x8080808080808080ull) != 0;
#endif
    if (bucket)
        *bucket = SmallString::BucketOf(Words2(a)[0], n);
    std::memcpy(dst, &a, 16);
    std::memcpy(dst + 16, &b, 16);
    return nonAscii;
}

[[gnu::always_inline]] inline bool CopyShortWide(char* dst, const char* src, size_t n, unsigned* bucket)
{
    return CopyShortWideMask(dst, src, n, bucket) == 0;
}

// Whether every byte is below 0x80, eight bytes at a time: the common case of keys and texts.
inline bool IsAscii(const char* p, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; i < n; ++i)
        if (static_cast<uint8_t>(p[i]) & 0x80)
            return false;
    return true;
}

inline bool SmallString::AssignChecked(const char* src, size_t n)
{
    if (n > kInlineCapacity) {
        Assign(src, n);
        return IsAscii(src, n);
    }
    return AssignShort(src, n);
}

} // namespace norvash
