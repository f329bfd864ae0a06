/*
 * Pins down the byte layout of packets in both directions, mostly against literal bytes, so that
 * writer and reader cannot drift together unnoticed. OutPacket writes a 4-byte header and then the
 * payload; InPacket views a frame and reads from behind the header. A value is a tag byte followed
 * by its content, and maps nest further tagged values. The tests also fix what malformed input
 * does: some of it is tolerated with a defined result, the rest raises EndOfDataError or
 * ProtocolError.
 */
#include "net/EndOfDataError.h"
#include "net/InPacket.h"
#include "net/OutPacket.h"
#include "net/PacketType.h"
#include "net/ProtocolError.h"
#include "net/ValueMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

namespace norvash {
namespace {

using Bytes = std::vector<uint8_t>;

// The payload an OutPacket holds after its 4 header bytes.
Bytes Payload(const OutPacket& p)
{
    return Bytes(p.GetBuffer().begin() + 4, p.GetBuffer().end());
}

// A frame around payload, with the length field filled in.
Bytes Frame(uint8_t type, const Bytes& payload)
{
    Bytes f(4 + payload.size());
    f[0] = 0x2A;
    f[1] = type;
    f[2] = uint8_t(payload.size());
    f[3] = uint8_t(payload.size() >> 8);
    std::copy(payload.begin(), payload.end(), f.begin() + 4);
    return f;
}

// An InPacket over a frame around payload. The packet views its bytes, so they are kept for
// the rest of the test run.
InPacket Packet(uint8_t type, const Bytes& payload)
{
    // A deque leaves its elements in place as it grows, so packets handed out earlier keep valid
    // views.
    static std::deque<Bytes> kept;
    return InPacket(kept.emplace_back(Frame(type, payload)));
}

// The bytes writeValue adds for one value. The packet type does not matter, as the header is cut
// off.
template <class T> Bytes Written(const T& v)
{
    OutPacket p(PacketType::gui);
    p.writeValue(v);
    return Payload(p);
}

// The length bytes are zero from the start and stay so until the packet is sealed. Numbers go out
// low byte first, so -2 as 16 bits is FE FF.
TEST(OutPacketTest, HeaderIsWrittenAtOnce)
{
    OutPacket p(PacketType::key);
    EXPECT_EQ(p.GetBuffer(), (Bytes { 0x2A, 0x0D, 0x00, 0x00 }));
    EXPECT_EQ(p.GetLength(), 4u);
    p.GetWriter().WriteSByte(-1);
    p.GetWriter().WriteInt16(-2);
    p.GetWriter().WriteUInt32(0x01020304);
    EXPECT_EQ(Payload(p), (Bytes { 0xFF, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01 }));
}

// Lengths up to 127 take one byte. Above that the first byte holds the low 7 bits with the top bit
// set, and the second the rest: 300 = 2 × 128 + 44 gives AC 02. The second byte uses all 8 bits,
// so the limit is 127 + 255 × 128 = 32767, and longer strings are cut there.
TEST(StringCodecTest, PrefixesAndCaps)
{
    struct Case {
        size_t length;
        Bytes prefix;
        size_t written;
    };
    const Case cases[] = {
        { 0, { 0x00 }, 0 },
        { 1, { 0x01 }, 1 },
        { 127, { 0x7F }, 127 },
        { 128, { 0x80, 0x01 }, 128 },
        { 300, { 0xAC, 0x02 }, 300 },
        { 32767, { 0xFF, 0xFF }, 32767 },
        { 32768, { 0xFF, 0xFF }, 32767 },
        { 70000, { 0xFF, 0xFF }, 32767 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string s(c.length, 'q');
        OutPacket p(PacketType::gui);
        p.writeString(s);
        Bytes out = Payload(p);
        ASSERT_EQ(out.size(), c.prefix.size() + c.written);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + c.prefix.size()), c.prefix);

        InPacket in = Packet(1, out);
        EXPECT_EQ(in.readString(), s.substr(0, c.written));
        EXPECT_EQ(in.Available(), 0u);
    }
}

TEST(StringCodecTest, LengthBeyondPayloadTakesWhatIsLeft)
{
    InPacket in = Packet(1, { 0x05, 'a', 'b' });
    // The prefix promises 5 bytes and 2 are left: a string is shortened, where numbers, arrays and
    // maps that run out throw.
    EXPECT_EQ(in.readString(), "ab");
    // A two-byte prefix cut after its first byte is a read past the end.
    InPacket cut = Packet(1, { 0x80 });
    EXPECT_THROW(cut.readString(), EndOfDataError);
}

TEST(StringCodecTest, MalformedUtf8ReadsAsReplacement)
{
    // "é" is C3 A9; a string cut inside it, a stray continuation byte, and an overlong "/".
    InPacket in = Packet(1, { 0x03, 'a', 0xC3, 0xA9, 0x02, 'b', 0xC3, 0x01, 0xA9, 0x02, 0xC0, 0xAF });
    EXPECT_EQ(in.readString(), "a\xC3\xA9");
    // The cut character ends with its string: the next byte, 0x01, is the following string's
    // prefix and must not be drawn in.
    EXPECT_EQ(in.readString(), "b\xEF\xBF\xBD");
    EXPECT_EQ(in.readString(), "\xEF\xBF\xBD");
    // The two overlong bytes together give one replacement character.
    EXPECT_EQ(in.readString(), "\xEF\xBF\xBD");
}

TEST(ValueCodecTest, WrittenBytes)
{
    EXPECT_EQ(Written(1), (Bytes { 0x00, 0x01, 0x00, 0x00, 0x00 }));
    EXPECT_EQ(Written(-2), (Bytes { 0x00, 0xFE, 0xFF, 0xFF, 0xFF }));
    EXPECT_EQ(Written(1.0f), (Bytes { 0x01, 0x00, 0x00, 0x80, 0x3F }));
    EXPECT_EQ(Written("ab"), (Bytes { 0x02, 0x02, 0x61, 0x62 }));
    EXPECT_EQ(Written(std::string("ab")), Written("ab"));
    EXPECT_EQ(Written(Value(1)), Written(1));
    // The map tag, the entry count in two bytes, then for each entry its key without a tag and its
    // value with one.
    EXPECT_EQ(Written(ValueMap { { "k", 7 } }), (Bytes { 0x80, 0x01, 0x00, 0x01, 'k', 0x00, 0x07, 0x00, 0x00, 0x00 }));

    // Kinds without an encoding write nothing, not even a tag.
    EXPECT_EQ(Written(Value()), Bytes {});
    // Arrays go one way: readValue understands their tags 0x14 and 0x15, but writeValue has no
    // form for them.
    EXPECT_EQ(Written(Value(Value::IntArray { 1, 2 })), Bytes {});
    EXPECT_EQ(Written(Value(Value::FloatArray { 1.0f })), Bytes {});
}

// Types the protocol has no kind for do not compile, rather than write nothing.
// clang-format off
template <class T> concept Writable = requires(OutPacket& p, const T& v) { p.writeValue(v); };
// clang-format on
static_assert(Writable<int32_t> && Writable<float> && Writable<std::string> && Writable<const char*>);
static_assert(Writable<ValueMap> && Writable<Value>);
// The language promotes bool and int16_t to int, so a plain int32_t overload would accept them;
// this keeps such calls from compiling.
static_assert(!Writable<bool> && !Writable<int64_t> && !Writable<int16_t> && !Writable<double>);

TEST(ValueCodecTest, ReadValues)
{
    struct Case {
        Bytes bytes;
        Value expected;
        // Payload bytes the read must use up. The 0xAA at the end of some cases has to stay
        // unread.
        size_t consumed;
    };
    // An array's count is one byte, a map's is two and signed: FF FF is -1 and 00 80 is -32768,
    // and both read as an empty map with no entries consumed.
    const Case cases[] = {
        { { 0x00, 0x01, 0x00, 0x00, 0x00 }, 1, 5 },
        { { 0x01, 0x00, 0x00, 0x80, 0x3F }, 1.0f, 5 },
        { { 0x02, 0x02, 0x61, 0x62 }, "ab", 4 },
        { { 0x14, 0x00, 0xAA }, Value::IntArray {}, 2 },
        { { 0x14, 0x02, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF }, Value::IntArray { 1, -1 }, 10 },
        { { 0x15, 0x00 }, Value::FloatArray {}, 2 },
        { { 0x15, 0x01, 0x00, 0x00, 0x80, 0xBF }, Value::FloatArray { -1.0f }, 6 },
        { { 0x80, 0x00, 0x00, 0xAA }, ValueMap {}, 3 },
        { { 0x80, 0xFF, 0xFF, 0xAA }, ValueMap {}, 3 },
        { { 0x80, 0x00, 0x80, 0xAA }, ValueMap {}, 3 },
        { { 0x80, 0x01, 0x00, 0x01, 'k', 0x02, 0x01, 'v' }, ValueMap { { "k", "v" } }, 8 },
        // An unknown tag is an absent value and nothing after it is read.
        { { 0x03, 0x00, 0x00 }, Value(), 1 },
        { { 0xFF }, Value(), 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        InPacket in = Packet(1, c.bytes);
        Value v = in.readValue();
        EXPECT_EQ(v, c.expected);
        EXPECT_EQ(v.Kind(), c.expected.Kind());
        // The position counts from the start of the frame, so the 4 header bytes come off.
        EXPECT_EQ(in.GetReader().Position() - 4, c.consumed);
    }
}

// In order: no tag, an int with 2 of its 4 bytes, a float with none, an array with one of its two
// elements, a map with half its count, and a map entry that has its key but no value.
TEST(ValueCodecTest, ShortPayloadsRaiseEndOfData)
{
    const Bytes cases[] = { {}, { 0x00, 0x01, 0x00 }, { 0x01 }, { 0x14, 0x02, 0, 0, 0, 0 }, { 0x80, 0x01 },
        { 0x80, 0x01, 0x00, 0x00 } };
    for (const Bytes& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        InPacket in = Packet(1, c);
        EXPECT_THROW(in.readValue(), EndOfDataError);
    }
}

// Each level: tag 0x80, count 1, an empty key; the innermost map is empty.
Bytes NestedMaps(int depth)
{
    // Gives depth + 1 maps in 4 × depth + 3 bytes, because the closing empty map comes on top of
    // the levels.
    Bytes b;
    for (int i = 0; i < depth; ++i)
        b.insert(b.end(), { 0x80, 0x01, 0x00, 0x00 });
    b.insert(b.end(), { 0x80, 0x00, 0x00 });
    return b;
}

TEST(ValueCodecTest, NestingIsBounded)
{
    // With the innermost map this makes exactly kMaxNesting maps, the most that is accepted; one
    // level more must throw.
    InPacket deepest = Packet(1, NestedMaps(InPacket::kMaxNesting - 1));
    Value v = deepest.readValue();
    EXPECT_EQ(deepest.Available(), 0u);
    int depth = 0;
    // Follows the first entry downwards and stops at the empty innermost map, so that one is not
    // counted.
    for (const Value* at = &v; at->Is<ValueMap>() && !at->As<ValueMap>().Empty(); at = &at->As<ValueMap>().At(0).value)
        ++depth;
    EXPECT_EQ(depth, InPacket::kMaxNesting - 1);
    // One frame could otherwise nest some 16000 maps and overflow the stack.
    InPacket tooDeep = Packet(1, NestedMaps(InPacket::kMaxNesting));
    EXPECT_THROW(tooDeep.readValue(), ProtocolError);
    // 64003 bytes of payload, which still fits in a single frame.
    InPacket hostile = Packet(1, NestedMaps(16000));
    EXPECT_THROW(hostile.readValue(), ProtocolError);
}

TEST(ValueCodecTest, RoundTripKeepsKindsAndOrder)
{
    ValueMap inner { { "z", 1 }, { "a", -0.5f } };
    // The keys are deliberately unsorted, so a map that ordered them would fail the text
    // comparison below; the last entry has both key and value empty.
    ValueMap map { { "s", "text" }, { "i", std::numeric_limits<int32_t>::min() }, { "f", 3.25f }, { "m", inner },
        { "", "" } };
    OutPacket out(PacketType::init);
    out.writeValue(map);
    // The packet views the buffer of out, which has to outlive it. That buffer was not sealed, so
    // the frame's extent comes from the buffer's size.
    InPacket in(out.GetBuffer());
    Value read = in.readValue();
    EXPECT_EQ(read, Value(map));
    EXPECT_EQ(read.As<ValueMap>().ToString(), "{[s, text],[i, -2147483648],[f, 3.25],[m, {[z, 1],[a, -0.5]}],[, ]}");
    EXPECT_EQ(in.Available(), 0u);
}

TEST(InPacketTest, ExampleFrame)
{
    // Mark, type 1, payload length 3, then a string value: tag 2, length 1 and 'x'.
    const Bytes frame { 0x2A, 0x01, 0x03, 0x00, 0x02, 0x01, 0x78 };
    InPacket p(frame);
    EXPECT_EQ(p.GetType(), 1);
    EXPECT_EQ(p.GetLength(), 7u);
    EXPECT_EQ(p.Available(), 3u);
    EXPECT_EQ(p.readValue(), Value("x"));
    EXPECT_EQ(p.Available(), 0u);
    EXPECT_THROW(p.GetReader().ReadByte(), EndOfDataError);
}

TEST(InPacketTest, ViewsAFrameInsideALargerBuffer)
{
    const Bytes buffer { 0xEE, 0xEE, 0x2A, 0x05, 0x02, 0x00, 0x10, 0x20, 0xEE };
    InPacket p(buffer, 2, 6);
    EXPECT_EQ(p.GetType(), 5);
    EXPECT_EQ(p.GetReader().ReadInt16(), 0x2010);
    // A read of zero bytes shows where the reader stands without moving it: right behind the
    // frame, which covers bytes 2 to 7.
    EXPECT_EQ(p.GetReader().ReadBytes(0).data(), buffer.data() + 8) << "the reader views the buffer, no copy";
    EXPECT_THROW(p.GetReader().ReadByte(), EndOfDataError) << "the reader stops at the frame's end";
    // 2 + 8 = 10 is past the 9 bytes there are.
    EXPECT_THROW(InPacket(buffer, 2, 8), EndOfDataError) << "frame beyond the buffer";
    EXPECT_THROW(InPacket(buffer, 0, 3), EndOfDataError) << "frame shorter than its header";
}

// The data holds one field after another: FF, FE FF, FE FF FF FF, 04 03 02 01 and 00 00 C0 3F. The
// same FF is 255 as an unsigned byte, while the signed reads extend it to -2.
TEST(InPacketTest, ReaderReadsLittleEndian)
{
    InPacket p
        = Packet(1, { 0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xC0, 0x3F });
    ByteReader& r = p.GetReader();
    EXPECT_EQ(r.ReadByte(), 0xFF);
    EXPECT_EQ(r.ReadInt16(), -2);
    EXPECT_EQ(r.ReadInt32(), -2);
    EXPECT_EQ(r.ReadUInt32(), 0x01020304u);
    EXPECT_EQ(r.ReadFloat(), 1.5f);
    // A failed read leaves the position where it was.
    EXPECT_THROW(r.ReadInt16(), EndOfDataError);
    EXPECT_EQ(p.Available(), 0u);
}

} // namespace
} // namespace norvash
