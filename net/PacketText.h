#pragma once

#include "net/InPacket.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace norvash {

// Which side sent a packet: the payloads of init and gui differ between the two directions.
enum class PacketDirection { FromServer, FromClient };

// How protocol values (a gui value, a pref, setObject pairs, the init map) appear in the
// fields: as plain JSON for people, or tagged with their kind for programs, so that nothing of
// the kind is lost: {"i": 3}, {"f": 1.5}, {"s": "x"}, {"ia": [1]}, {"fa": [1.5]}, {"m": {...}},
// and null for an absent value.
enum class ValueForm { Plain, Tagged };

// Packets as text for people: the type's name and the payload decoded into named fields, in
// the order they travel (key paths, indices, values, setObject pairs, camera positions, the
// length of voice clips rather than their samples). The fields are a JSON object, so that a
// tool can print them as a line of text or as JSON.
//
// Values keep their kind: integers print as integers and floats always with a point or an
// exponent (1.0, never 1), in the shortest text that reads back to the same float; a float that
// is not a number prints as the string "NaN" (or "Infinity", "-Infinity"), which JSON has no
// number for. Absent values are null.
class PacketText {
public:
    using Fields = nlohmann::ordered_json;

    // "gui", "setObject"...; a type not in the table is its number in decimal.
    static std::string TypeName(uint8_t type);

    // The payload's fields. A payload that does not read as its type's payload raises the
    // reader's error (ProtocolError); bytes left over after the fields are counted as "unread".
    static Fields Decode(InPacket& packet, PacketDirection direction, ValueForm form = ValueForm::Plain);

    // The type's name, then " name=value" for each field, values as compact JSON.
    static std::string Line(uint8_t type, const Fields& fields);

    // A protocol value as JSON, kinds kept as above.
    static Fields ToJson(const Value& value);
    // A protocol value with its kind as the one key of an object (see ValueForm).
    static Fields TaggedJson(const Value& value);
    static Fields FloatJson(float value);
};

} // namespace norvash
