/*
 * Decodes one packet's payload into named JSON fields and prints such fields as a line of text.
 * Decode picks a decoder by direction and a value converter by form, and hands the converter down
 * as a function pointer, so the decoders themselves do not depend on the form. They consume the
 * packet as they go, so their reads must stay in the order the payload travels. ToJson and
 * TaggedJson recurse through maps and share FloatJson for floats. Line works from the finished
 * fields and the type number alone, without the packet.
 */
#include "net/PacketText.h"

#include "net/PacketType.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace norvash {

namespace {

// Indent -1 gives compact output, and the false keeps non-ASCII text as it is instead of escaping
// it. With the replace handler, bytes that are not valid UTF-8 come out as U+FFFD; the library's
// default is to throw, which would lose the whole line over one bad string.
std::string Dump(const PacketText::Fields& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

using ValueJson = PacketText::Fields (*)(const Value&);

// Each case adds fields in the order it reads them, and the ordered JSON type keeps that order for
// printing. Swapping two reads would therefore change the meaning of the bytes, not just the
// layout of the output.
void DecodeFromServer(InPacket& packet, PacketText::Fields& f, ValueJson valueJson)
{
    ByteReader& r = packet.GetReader();
    switch (packet.GetType()) {
    case PacketType::init:
        f["scale"] = PacketText::FloatJson(r.ReadFloat());
        f["antialiasing"] = r.ReadByte();
        break;
    case PacketType::gui:
        f["key"] = packet.readString();
        // A payload that ends after the key gives just "key". The missing fields tell it apart
        // from a packet that carries an explicit null value, which prints as "value" null.
        if (packet.Available() > 0) {
            f["index"] = r.ReadInt16();
            f["value"] = valueJson(packet.readValue());
        }
        break;
    case PacketType::clearCache:
        f["prefix"] = packet.readString();
        break;
    case PacketType::mic:
        f["samples"] = packet.Available();
        // The clip is consumed although just its length is kept; otherwise Decode would count the
        // same bytes again as "unread".
        r.ReadUpTo(packet.Available());
        break;
    case PacketType::setObject: {
        f["id"] = r.ReadUInt32();
        // An id with nothing after it is reported as a removal, so "remove" and "pairs" do not
        // appear together.
        if (packet.Available() == 0) {
            f["remove"] = true;
            break;
        }
        // An array of [key, value] arrays, not an object: a key sent twice stays visible twice, in
        // its place. For example, a=1, b=2, a=3 gives [["a",1],["b",2],["a",3]], where an object
        // would keep one "a".
        PacketText::Fields pairs = PacketText::Fields::array();
        while (packet.Available() > 0) {
            std::string key = packet.readString();
            pairs.push_back({ key, valueJson(packet.readValue()) });
        }
        f["pairs"] = std::move(pairs);
        break;
    }
    case PacketType::notification:
        f["title"] = packet.readString();
        f["text"] = packet.readString();
        f["time"] = r.ReadInt32();
        break;
    case PacketType::objectVolume:
        f["volume"] = r.ReadByte();
        break;
    case PacketType::pref:
        f["key"] = packet.readString();
        if (packet.Available() > 0)
            f["value"] = valueJson(packet.readValue());
        break;
    case PacketType::key:
        f["name"] = packet.readString();
        if (packet.Available() > 0)
            f["watch"] = r.ReadByte();
        break;
    case PacketType::reconnect:
        f["host"] = packet.readString();
        f["port"] = r.ReadUInt16();
        break;
    case PacketType::setCamera:
        f["x"] = PacketText::FloatJson(r.ReadFloat());
        f["y"] = PacketText::FloatJson(r.ReadFloat());
        break;
    case PacketType::url:
        f["url"] = packet.readString();
        break;
    default:
        // Types without a case for this direction, known or not, are reduced to their payload
        // size. The size must be taken before the bytes are consumed, since Available() shrinks
        // with reading.
        f["bytes"] = packet.Available();
        r.ReadUpTo(packet.Available());
        break;
    }
}

void DecodeFromClient(InPacket& packet, PacketText::Fields& f, ValueJson valueJson)
{
    ByteReader& r = packet.GetReader();
    switch (packet.GetType()) {
    case PacketType::init: {
        ValueMap map;
        map.Read(packet);
        // The converter takes a Value, so the map is wrapped in one first. In tagged form the
        // settings therefore appear as {"m": {...}}, like a map nested in another value.
        f["settings"] = valueJson(Value(std::move(map)));
        break;
    }
    case PacketType::gui:
        f["key"] = packet.readString();
        if (packet.Available() > 0)
            f["value"] = valueJson(packet.readValue());
        break;
    case PacketType::mic:
        f["samples"] = packet.Available();
        r.ReadUpTo(packet.Available());
        break;
    case PacketType::key:
        f["name"] = packet.readString();
        f["press"] = r.ReadByte();
        break;
    case PacketType::setCamera:
        f["x"] = PacketText::FloatJson(r.ReadFloat());
        f["y"] = PacketText::FloatJson(r.ReadFloat());
        break;
    case PacketType::click:
        f["long"] = r.ReadByte();
        f["id"] = r.ReadUInt32();
        f["x"] = PacketText::FloatJson(r.ReadFloat());
        f["y"] = PacketText::FloatJson(r.ReadFloat());
        break;
    default:
        f["bytes"] = packet.Available();
        r.ReadUpTo(packet.Available());
        break;
    }
}

} // namespace

std::string PacketText::TypeName(uint8_t type)
{
    switch (type) {
    case PacketType::init:
        return "init";
    case PacketType::gui:
        return "gui";
    case PacketType::alert:
        return "alert";
    case PacketType::clearCache:
        return "clearCache";
    case PacketType::mic:
        return "mic";
    case PacketType::setObject:
        return "setObject";
    case PacketType::notification:
        return "notification";
    case PacketType::objectVolume:
        return "objectVolume";
    case PacketType::pref:
        return "pref";
    case PacketType::key:
        return "key";
    case PacketType::reconnect:
        return "reconnect";
    case PacketType::error:
        return "error";
    case PacketType::setCamera:
        return "setCamera";
    case PacketType::click:
        return "click";
    case PacketType::url:
        return "url";
    case PacketType::time:
        return "time";
    default:
        return std::to_string(type);
    }
}

PacketText::Fields PacketText::Decode(InPacket& packet, PacketDirection direction, ValueForm form)
{
    Fields fields = Fields::object();
    // Both converters have the same signature, so a further form needs one more function here and
    // no change in the decoders.
    const ValueJson valueJson = form == ValueForm::Tagged ? &PacketText::TaggedJson : &PacketText::ToJson;
    if (direction == PacketDirection::FromServer)
        DecodeFromServer(packet, fields, valueJson);
    else
        DecodeFromClient(packet, fields, valueJson);
    // Added last, so it follows the decoded fields in the output, and is absent when the payload
    // was used up exactly.
    if (packet.Available() > 0)
        fields["unread"] = packet.Available();
    return fields;
}

// Type 28 with x 1.0 and y 2.5 gives "setCamera x=1.0 y=2.5". String values keep their JSON quotes
// and escapes, so a space or line break inside one does not break up the line.
std::string PacketText::Line(uint8_t type, const Fields& fields)
{
    std::string line = TypeName(type);
    for (const auto& [name, value] : fields.items()) {
        line += ' ';
        line += name;
        line += '=';
        line += Dump(value);
    }
    return line;
}

PacketText::Fields PacketText::FloatJson(float value)
{
    // These cases must come before the number path: the JSON library writes a NaN or infinite
    // number as null, which would look like an absent value.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // The shortest text that reads back to the same float, read as a double: 0.1f prints as 0.1
    // rather than as the double nearest to it.
    char text[32];
    // to_chars writes no terminator, and strtod needs one; the shortest form of a float is far
    // below 32 characters, so there is room for it. Widening 0.1f directly to double would print
    // 0.10000000149011612.
    auto result = std::to_chars(text, text + sizeof text, value);
    *result.ptr = '\0';
    return std::strtod(text, nullptr);
}

PacketText::Fields PacketText::ToJson(const Value& value)
{
    switch (value.Kind()) {
    case ValueKind::Null:
        return nullptr;
    case ValueKind::Int:
        return value.As<int32_t>();
    case ValueKind::Float:
        return FloatJson(value.As<float>());
    case ValueKind::String:
        return value.As<std::string>().str();
    case ValueKind::IntArray:
        return value.As<Value::IntArray>();
    case ValueKind::FloatArray: {
        Fields array = Fields::array();
        // Converted one by one, so that NaN and infinite elements become strings and the rest keep
        // their short form. Integer arrays need no such step and convert whole.
        for (float v : value.As<Value::FloatArray>())
            array.push_back(FloatJson(v));
        return array;
    }
    case ValueKind::Map: {
        Fields object = Fields::object();
        for (const auto& entry : value.As<ValueMap>())
            object[entry.key.str()] = ToJson(entry.value);
        return object;
    }
    }
    return nullptr;
}

// Tags separate values that look alike in plain form: a NaN float gives {"f": "NaN"} but the text
// gives {"s": "NaN"}, and empty arrays give {"ia": []} or {"fa": []} instead of a bare []. Map
// entries are tagged too, at every depth, so {"a": 1} becomes {"m": {"a": {"i": 1}}}.
PacketText::Fields PacketText::TaggedJson(const Value& value)
{
    Fields tagged = Fields::object();
    switch (value.Kind()) {
    case ValueKind::Null:
        return nullptr;
    case ValueKind::Int:
        tagged["i"] = value.As<int32_t>();
        break;
    case ValueKind::Float:
        tagged["f"] = FloatJson(value.As<float>());
        break;
    case ValueKind::String:
        tagged["s"] = value.As<std::string>().str();
        break;
    case ValueKind::IntArray:
        tagged["ia"] = value.As<Value::IntArray>();
        break;
    case ValueKind::FloatArray: {
        Fields array = Fields::array();
        for (float v : value.As<Value::FloatArray>())
            array.push_back(FloatJson(v));
        tagged["fa"] = std::move(array);
        break;
    }
    case ValueKind::Map: {
        Fields object = Fields::object();
        for (const auto& entry : value.As<ValueMap>())
            object[entry.key.str()] = TaggedJson(entry.value);
        tagged["m"] = std::move(object);
        break;
    }
    }
    return tagged;
}

} // namespace norvash
