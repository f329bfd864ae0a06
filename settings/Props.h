#pragma once

#include "net/ValueMap.h"

#include <optional>
#include <string>
#include <string_view>

namespace norvash {

// The client's settings: named values, each a 32-bit integer, a 32-bit float or a string, kept
// in the persistent store across runs.
//
// The store holds only strings, so each setting is stored under its own name as a type letter
// and the value's text: "i" and the integer in decimal, "f" and the float in the shortest text
// that reads back to the same float, "s" and the string unchanged. The key "names" holds the
// names of all stored settings joined by tabs, in no particular order; it is the only list of
// what is stored.
class Props {
public:
    // The stored value of name, or def when there is none or its stored text cannot be read.
    static Value Get(std::string_view name, Value def);
    // Every setting in the name index that has a readable value, under its whole name (a name
    // with "." in it is one entry, not a key path).
    static ValueMap Get();
    // As Get(), without its log line.
    static ValueMap Stored();
    // Stores or replaces the setting key, or removes it when value is absent, then rewrites
    // the name index and writes the store to disk. A value of another kind (an array, a map) is
    // refused with the error "Wrong type found", and nothing changes.
    static void Set(std::string_view key, const Value& value);

    // The stored text of a value, or none for a kind that cannot be stored.
    static std::optional<std::string> Encode(const Value& value);
    // The value of a stored text, or an absent value when it cannot be read.
    static Value Decode(std::string_view stored);
};

} // namespace norvash
