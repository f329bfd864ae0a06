#pragma once

#include "net/ByteWriter.h"
#include "net/ValueMap.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace norvash {

// The types whose kind writeValue decides by the exact type: int32_t, float, strings
// (SmallString included) and ValueMap (or a type derived from it).
// clang-format off
template <class T, class U = std::remove_cvref_t<T>>
inline constexpr bool kWireValueType = std::is_same_v<U, int32_t> || std::is_same_v<U, float>
    || std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view> || std::is_same_v<U, SmallString>
    || std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>
    || std::is_base_of_v<ValueMap, U>;
template <class T> concept WireValueType = kWireValueType<T>;
// clang-format on

// One packet being built: the frame header (mark 0x2A, the type, and two length bytes that the
// connection fills in when the packet is sent), then the payload appended through the writer.
// An OutPacket is built by one producer, handed to BaseConnection::Send and not written again.
class OutPacket {
public:
    static constexpr uint8_t kMark = 0x2A;
    static constexpr size_t kHeaderSize = 4;
    // Strings are cut to this many bytes when written.
    static constexpr size_t kMaxStringBytes = 0x7FFF;

    explicit OutPacket(uint8_t type);

    uint8_t GetType() const { return stream.Buffer()[1]; }
    std::vector<uint8_t>& GetBuffer() { return stream.Buffer(); }
    const std::vector<uint8_t>& GetBuffer() const { return stream.Buffer(); }
    // Bytes written so far, header included.
    size_t GetLength() const { return stream.Length(); }
    // The payload writer: bytes, 16- and 32-bit integers, floats and runs of bytes.
    ByteWriter& GetWriter() { return stream; }

    // One string in the string encoding; a string of more than 32767 bytes is written as its
    // first 32767 bytes.
    void writeString(std::string_view s);
    // One tagged value: tag 0 and an integer, tag 1 and a float, tag 2 and a string, tag 128
    // and a map. An absent value or an array writes nothing.
    void writeValue(const Value& value);
    // The kind is decided by the exact type (WireValueType). The protocol has no other kind,
    // so any other type (bool, int64_t, double, ...) does not compile: convert it first.
    template <WireValueType T> void writeValue(const T& value)
    {
        using U = std::remove_cvref_t<T>;
        if constexpr (std::same_as<U, int32_t>) {
            stream.WriteByte(0);
            stream.WriteInt32(value);
        } else if constexpr (std::same_as<U, float>) {
            stream.WriteByte(1);
            stream.WriteFloat(value);
        } else if constexpr (std::derived_from<U, ValueMap>) {
            WriteMap(value);
        } else {
            stream.WriteByte(2);
            writeString(value);
        }
    }

private:
    void WriteMap(const ValueMap& map);

    ByteWriter stream;
};

} // namespace norvash
