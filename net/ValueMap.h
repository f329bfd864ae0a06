#pragma once

#include "net/SmallString.h"
#include "net/ValueTypeError.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace norvash {

class InPacket;
class OutPacket;
class Value;

enum class ValueKind : uint8_t { Null, Int, Float, String, IntArray, FloatArray, Map };

// A string-keyed map of Values that keeps its entries in the order in which their keys were
// first stored: enumeration, writing and reading all follow that order, and storing under an
// existing key replaces the value in place. The entries lie in one block (an empty map has
// none), and the keys and short strings inside them, so a decoded map of short keys and texts
// costs one allocation. Small maps (the common case) are searched by a scan of their few
// entries; a map that grows past a handful of entries also keeps a hash index of entry
// positions, so lookup stays constant-time for maps of hundreds of entries.
class ValueMap {
public:
    struct Entry;
    using const_iterator = const Entry*;

    ValueMap() noexcept = default;
    ValueMap(std::initializer_list<Entry> entries);
    ValueMap(const ValueMap& other);
    ValueMap(ValueMap&& other) noexcept
        : rep(std::exchange(other.rep, nullptr))
    { }
    ValueMap& operator=(const ValueMap& other);
    ValueMap& operator=(ValueMap&& other) noexcept;
    ~ValueMap();

    size_t Count() const { return rep ? rep->count : 0; }
    bool Empty() const { return Count() == 0; }
    const_iterator begin() const;
    const_iterator end() const;
    const Entry& At(size_t position) const;

    // The value stored under key exactly (no key path), or null when there is none.
    const Value* Find(std::string_view key) const;
    // The value may be changed through the pointer, so the map stops counting on its entries
    // owning nothing.
    Value* Find(std::string_view key)
    {
        Value* v = const_cast<Value*>(std::as_const(*this).Find(key));
        if (v)
            rep->plain = false;
        return v;
    }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // The value stored under key, or an absent value when there is none.
    const Value& Get(std::string_view key) const;
    // Stores value under key exactly (no key path): a new key goes last, an existing key keeps
    // its position.
    void Put(std::string_view key, Value value);
    bool Remove(std::string_view key);
    // Removes every entry; the block stays for the entries to come.
    void Clear()
    {
        if (rep && rep->plain && !rep->index)
            rep->count = 0;
        else
            ClearEntries();
    }

    // Stores value under a dotted key path: "a.b.c" stores c in the map held by b in the map
    // held by a, creating the maps that are missing. When a name on the way holds anything
    // other than a map (an absent value included), nothing is stored.
    void Set(std::string_view key, Value value);

    // Reads the wire form (a 16-bit signed count, then key and tagged value per entry) into
    // this map, adding or replacing entries. A count of 0 or below reads nothing more.
    void Read(InPacket& packet);
    // Appends the wire form. Only integers, floats, strings and maps have a wire form, so
    // entries holding anything else (absent values, arrays) are left out, and the count says
    // how many were written. More than 32767 writable entries raise ProtocolError.
    void Write(OutPacket& packet) const;

    // The part of a key path before its last "." (empty without one), and the part after it
    // (the whole key without one).
    static std::string GetParent(std::string_view key);
    static std::string GetName(std::string_view key);

    // "{[key, value],[key, value]}"
    std::string ToString() const;
    void AppendText(std::string& out) const;

    friend bool operator==(const ValueMap& a, const ValueMap& b);

private:
    static constexpr size_t kScanLimit = 8;

    // The block: this header, then capacity entries of which the first count are live.
    struct Rep {
        uint32_t count;
        uint32_t capacity;
        // Open-addressing table of entry positions + 1 (0 marks a free slot); null while the
        // map is small enough to scan.
        uint32_t* index;
        size_t indexSlots;
        // No entry owns memory (inline keys; absent values, numbers and inline strings), so
        // the entries go without being destroyed one by one: the usual decoded map.
        bool plain;
        Entry* Entries() { return reinterpret_cast<Entry*>(this + 1); }
        const Entry* Entries() const { return reinterpret_cast<const Entry*>(this + 1); }
    };

    static Rep* Allocate(size_t capacity);
    // Destroys the entries and gives the block back.
    static void Free(Rep* rep);
    // Gives back a block whose entries are gone.
    static void Release(Rep* rep);
    // Makes room for at least capacity entries, keeping those there are.
    void Reserve(size_t capacity);
    size_t FindPosition(std::string_view key) const;
    Entry& Append();
    void Store(std::string_view key, Value&& value);
    void IndexInsert(size_t position);
    void RebuildIndex();
    void AfterAppend();
    void ClearEntries();
    static bool IsPlain(const Entry& e);
    // Destroys the entries, leaving the block empty.
    static void DestroyEntries(Rep* rep);

    Rep* rep = nullptr;
};

// A protocol value: absent, or exactly one of a 32-bit integer, a 32-bit float, a string, an
// integer array, a float array or a nested ValueMap. Its kind is its exact C++ type: only an
// int32_t makes an integer and only a float makes a float (Value(1.0) and Value(true) do not
// compile), and reading a value as a kind it does not hold raises ValueTypeError. Strings are
// held as SmallString (inside the value up to 31 bytes): As<std::string>() and
// TryAs<std::string>() give that SmallString, which reads as a std::string_view and converts
// to std::string. A moved-from value is absent.
class Value {
public:
    using IntArray = std::vector<int32_t>;
    using FloatArray = std::vector<float>;
    // What As<T> and TryAs<T> give for the kind named by T.
    template <class T> using Stored = std::conditional_t<std::same_as<T, std::string>, SmallString, T>;

    Value() noexcept { }
    Value(std::nullptr_t) noexcept { }
    template <class T>
    requires std::same_as<T, int32_t> || std::same_as<T, float> Value(T v)
    {
        if constexpr (std::same_as<T, int32_t>) {
            i = v;
            kind = ValueKind::Int;
        } else {
            f = v;
            kind = ValueKind::Float;
        }
    }
    Value(const SmallString& v) { EmplaceString(v); }
    Value(SmallString&& v) { EmplaceString(std::move(v)); }
    Value(std::string_view v) { EmplaceString(v); }
    Value(const std::string& v) { EmplaceString(std::string_view(v)); }
    Value(const char* v) { EmplaceString(std::string_view(v)); }
    Value(IntArray v)
        : ia(new IntArray(std::move(v)))
        , kind(ValueKind::IntArray)
    { }
    Value(FloatArray v)
        : fa(new FloatArray(std::move(v)))
        , kind(ValueKind::FloatArray)
    { }
    Value(const ValueMap& v);
    Value(ValueMap&& v);

    Value(const Value& other) { CopyFrom(other); }
    Value(Value&& other) noexcept { MoveFrom(other); }
    Value& operator=(const Value& other)
    {
        if (this != &other) {
            Value copy(other);
            Reset();
            MoveFrom(copy);
        }
        return *this;
    }
    Value& operator=(Value&& other) noexcept
    {
        if (this != &other) {
            Reset();
            MoveFrom(other);
        }
        return *this;
    }
    ~Value() { Reset(); }

    ValueKind Kind() const { return kind; }
    bool IsNull() const { return kind == ValueKind::Null; }

    // T is one of int32_t, float, std::string, IntArray, FloatArray, ValueMap.
    template <class T> bool Is() const { return kind == KindOf<T>(); }
    template <class T> const Stored<T>* TryAs() const;
    template <class T> Stored<T>* TryAs() { return const_cast<Stored<T>*>(std::as_const(*this).TryAs<T>()); }
    template <class T> const Stored<T>& As() const
    {
        if (const Stored<T>* v = TryAs<T>())
            return *v;
        ThrowWrongKind(KindOf<T>());
    }
    template <class T> Stored<T>& As() { return const_cast<Stored<T>&>(std::as_const(*this).As<T>()); }

    // The text of the value for the log: strings as they are, integers in decimal, floats in
    // the shortest text that reads back to the same float, arrays as "[1, 2]", maps as
    // ValueMap::ToString, and the empty string for an absent value.
    std::string ToString() const;
    void AppendText(std::string& out) const;

    static const char* KindName(ValueKind kind);

    friend bool operator==(const Value& a, const Value& b);

private:
    friend class InPacket;
    friend class ValueMap;

    template <class T> static constexpr ValueKind KindOf()
    {
        if constexpr (std::same_as<T, int32_t>)
            return ValueKind::Int;
        else if constexpr (std::same_as<T, float>)
            return ValueKind::Float;
        else if constexpr (std::same_as<T, std::string>)
            return ValueKind::String;
        else if constexpr (std::same_as<T, IntArray>)
            return ValueKind::IntArray;
        else if constexpr (std::same_as<T, FloatArray>)
            return ValueKind::FloatArray;
        else if constexpr (std::same_as<T, ValueMap>)
            return ValueKind::Map;
        else
            static_assert(!sizeof(T), "not a value kind");
    }
    [[noreturn]] void ThrowWrongKind(ValueKind expected) const;

    template <class S> void EmplaceString(S&& v)
    {
        std::construct_at(&s, std::forward<S>(v));
        kind = ValueKind::String;
    }
    // Leaves the value absent.
    void Reset()
    {
        if (kind == ValueKind::String)
            std::destroy_at(&s);
        else if (kind > ValueKind::String)
            Destroy();
        kind = ValueKind::Null;
    }
    void Destroy();
    void CopyFrom(const Value& other);
    // Takes other's content (this holds none) and leaves other absent.
    void MoveFrom(Value& other) noexcept;

    union {
        int32_t i;
        float f;
        SmallString s;
        IntArray* ia;
        FloatArray* fa;
        ValueMap m;
    };
    ValueKind kind = ValueKind::Null;
};

struct ValueMap::Entry {
    SmallString key;
    Value value;
    friend bool operator==(const Entry&, const Entry&) = default;
};

inline ValueMap::const_iterator ValueMap::begin() const
{
    return rep ? rep->Entries() : nullptr;
}
inline ValueMap::const_iterator ValueMap::end() const
{
    return rep ? rep->Entries() + rep->count : nullptr;
}
inline const ValueMap::Entry& ValueMap::At(size_t position) const
{
    return rep->Entries()[position];
}

inline Value::Value(const ValueMap& v)
    : m(v)
    , kind(ValueKind::Map)
{ }
inline Value::Value(ValueMap&& v)
    : m(std::move(v))
    , kind(ValueKind::Map)
{ }

inline void Value::MoveFrom(Value& other) noexcept
{
    switch (other.kind) {
    case ValueKind::Null:
        break;
    case ValueKind::Int:
        i = other.i;
        break;
    case ValueKind::Float:
        f = other.f;
        break;
    case ValueKind::String:
        std::construct_at(&s, std::move(other.s));
        std::destroy_at(&other.s);
        break;
    case ValueKind::IntArray:
        ia = other.ia;
        break;
    case ValueKind::FloatArray:
        fa = other.fa;
        break;
    case ValueKind::Map:
        std::construct_at(&m, std::move(other.m));
        std::destroy_at(&other.m);
        break;
    }
    kind = other.kind;
    other.kind = ValueKind::Null;
}

template <class T> const Value::Stored<T>* Value::TryAs() const
{
    if (kind != KindOf<T>())
        return nullptr;
    if constexpr (std::same_as<T, int32_t>)
        return &i;
    else if constexpr (std::same_as<T, float>)
        return &f;
    else if constexpr (std::same_as<T, std::string>)
        return &s;
    else if constexpr (std::same_as<T, IntArray>)
        return ia;
    else if constexpr (std::same_as<T, FloatArray>)
        return fa;
    else
        return &m;
}

} // namespace norvash
