#pragma once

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
#include <variant>
#include <vector>

namespace norvash {

class InPacket;
class OutPacket;
class ValueMap;

enum class ValueKind { Null, Int, Float, String, IntArray, FloatArray, Map };

// Holds a nested ValueMap behind a pointer, so that a Value can contain a map of Values; it
// copies deeply. A moved-from box may only be assigned to or destroyed.
class ValueMapBox {
public:
    explicit ValueMapBox(const ValueMap& map);
    explicit ValueMapBox(ValueMap&& map);
    ValueMapBox(const ValueMapBox& other);
    ValueMapBox(ValueMapBox&& other) noexcept = default;
    ValueMapBox& operator=(const ValueMapBox& other);
    ValueMapBox& operator=(ValueMapBox&& other) noexcept = default;
    ~ValueMapBox();

    ValueMap& Get() { return *map; }
    const ValueMap& Get() const { return *map; }

private:
    std::unique_ptr<ValueMap> map;
};

bool operator==(const ValueMapBox& a, const ValueMapBox& b);

// A protocol value: absent, or exactly one of a 32-bit integer, a 32-bit float, a string, an
// integer array, a float array or a nested ValueMap. Its kind is its exact C++ type: only an
// int32_t makes an integer and only a float makes a float (Value(1.0) and Value(true) do not
// compile), and reading a value as a kind it does not hold raises ValueTypeError.
class Value {
public:
    using IntArray = std::vector<int32_t>;
    using FloatArray = std::vector<float>;

    Value() = default;
    Value(std::nullptr_t) { }
    template <class T>
    requires std::same_as<T, int32_t> || std::same_as<T, float> Value(T v)
        : data(v)
    { }
    Value(std::string v)
        : data(std::move(v))
    { }
    Value(std::string_view v)
        : data(std::string(v))
    { }
    Value(const char* v)
        : data(std::string(v))
    { }
    Value(IntArray v)
        : data(std::move(v))
    { }
    Value(FloatArray v)
        : data(std::move(v))
    { }
    Value(const ValueMap& v);
    Value(ValueMap&& v);

    ValueKind Kind() const { return static_cast<ValueKind>(data.index()); }
    bool IsNull() const { return data.index() == 0; }

    // T is one of int32_t, float, std::string, IntArray, FloatArray, ValueMap.
    template <class T> bool Is() const { return data.index() == IndexOf<T>(); }
    template <class T> const T* TryAs() const;
    template <class T> T* TryAs() { return const_cast<T*>(std::as_const(*this).TryAs<T>()); }
    template <class T> const T& As() const
    {
        if (const T* v = TryAs<T>())
            return *v;
        ThrowWrongKind(KindOf<T>());
    }
    template <class T> T& As() { return const_cast<T&>(std::as_const(*this).As<T>()); }

    // The text of the value for the log: strings as they are, integers in decimal, floats in
    // the shortest text that reads back to the same float, arrays as "[1, 2]", maps as
    // ValueMap::ToString, and the empty string for an absent value.
    std::string ToString() const;
    void AppendText(std::string& out) const;

    static const char* KindName(ValueKind kind);

    friend bool operator==(const Value& a, const Value& b) { return a.data == b.data; }

private:
    template <class T> static constexpr size_t IndexOf()
    {
        if constexpr (std::same_as<T, int32_t>)
            return 1;
        else if constexpr (std::same_as<T, float>)
            return 2;
        else if constexpr (std::same_as<T, std::string>)
            return 3;
        else if constexpr (std::same_as<T, IntArray>)
            return 4;
        else if constexpr (std::same_as<T, FloatArray>)
            return 5;
        else if constexpr (std::same_as<T, ValueMap>)
            return 6;
        else
            static_assert(!sizeof(T), "not a value kind");
    }
    template <class T> static constexpr ValueKind KindOf() { return static_cast<ValueKind>(IndexOf<T>()); }
    [[noreturn]] void ThrowWrongKind(ValueKind expected) const;

    std::variant<std::monostate, int32_t, float, std::string, IntArray, FloatArray, ValueMapBox> data;
};

// A string-keyed map of Values that keeps its entries in the order in which their keys were
// first stored: enumeration, writing and reading all follow that order, and storing under an
// existing key replaces the value in place. Small maps (the common case) are searched by a
// scan of their few entries; a map that grows past a handful of entries also keeps a hash
// index of entry positions, so lookup stays constant-time for maps of hundreds of entries.
class ValueMap {
public:
    struct Entry {
        std::string key;
        Value value;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    using const_iterator = std::vector<Entry>::const_iterator;

    ValueMap() = default;
    ValueMap(std::initializer_list<Entry> entries);

    size_t Count() const { return entries.size(); }
    bool Empty() const { return entries.empty(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }
    const Entry& At(size_t position) const { return entries[position]; }

    // The value stored under key exactly (no key path), or null when there is none.
    const Value* Find(std::string_view key) const;
    Value* Find(std::string_view key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // The value stored under key, or an absent value when there is none.
    const Value& Get(std::string_view key) const;
    // Stores value under key exactly (no key path): a new key goes last, an existing key keeps
    // its position.
    void Put(std::string_view key, Value value);
    bool Remove(std::string_view key);
    void Clear();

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

    friend bool operator==(const ValueMap& a, const ValueMap& b) { return a.entries == b.entries; }

private:
    static constexpr size_t kScanLimit = 8;

    size_t FindPosition(std::string_view key) const;
    void Store(std::string&& key, Value&& value);
    void IndexInsert(size_t position);
    void RebuildIndex();

    std::vector<Entry> entries;
    // Open-addressing table of entry positions + 1 (0 marks a free slot); empty while the map
    // is small enough to scan.
    std::vector<uint32_t> index;
};

inline ValueMapBox::ValueMapBox(const ValueMap& map)
    : map(std::make_unique<ValueMap>(map))
{ }
inline ValueMapBox::ValueMapBox(ValueMap&& map)
    : map(std::make_unique<ValueMap>(std::move(map)))
{ }
inline ValueMapBox::ValueMapBox(const ValueMapBox& other)
    : map(std::make_unique<ValueMap>(*other.map))
{ }
inline ValueMapBox& ValueMapBox::operator=(const ValueMapBox& other)
{
    if (this != &other)
        map = std::make_unique<ValueMap>(*other.map);
    return *this;
}
inline ValueMapBox::~ValueMapBox() = default;
inline bool operator==(const ValueMapBox& a, const ValueMapBox& b)
{
    return a.Get() == b.Get();
}

inline Value::Value(const ValueMap& v)
    : data(ValueMapBox(v))
{ }
inline Value::Value(ValueMap&& v)
    : data(ValueMapBox(std::move(v)))
{ }

template <class T> const T* Value::TryAs() const
{
    if (data.index() != IndexOf<T>())
        return nullptr;
    if constexpr (std::same_as<T, ValueMap>)
        return &std::get<6>(data).Get();
    else
        return &std::get<IndexOf<T>()>(data);
}

} // namespace norvash
