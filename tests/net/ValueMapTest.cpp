#include "net/ValueMap.h"
#include "net/EndOfDataError.h"
#include "net/InPacket.h"
#include "net/OutPacket.h"
#include "net/PacketType.h"
#include "net/ProtocolError.h"
#include "net/ValueTypeError.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace norvash {
namespace {

// Lists the keys as iteration yields them, so a test can check their order, which lookups by key
// would not show.
std::vector<std::string> Keys(const ValueMap& m)
{
    std::vector<std::string> keys;
    for (const auto& e : m)
        keys.push_back(e.key);
    return keys;
}

TEST(ValueTest, KindIsTheExactType)
{
    Value i = 5;
    Value f = 5.0f;
    EXPECT_EQ(i.As<int32_t>(), 5);
    EXPECT_EQ(f.As<float>(), 5.0f);
    EXPECT_THROW((void)i.As<float>(), ValueTypeError);
    EXPECT_THROW((void)f.As<int32_t>(), ValueTypeError);
    EXPECT_THROW((void)Value().As<std::string>(), ValueTypeError);
    EXPECT_EQ(i.TryAs<float>(), nullptr);
    // The kind is part of equality, so an integer 5 and a float 5 differ although the numbers
    // match.
    EXPECT_NE(i, f);
    EXPECT_TRUE(Value().IsNull());
    EXPECT_TRUE(Value(ValueMap {}).Is<ValueMap>());
    // The message names the type asked for first and the type held second.
    try {
        (void)i.As<std::string>();
    } catch (const ValueTypeError& e) {
        EXPECT_STREQ(e.what(), "Wrong type found: expected string, got integer");
    }
}

TEST(ValueTest, TextForms)
{
    struct Case {
        Value value;
        std::string text;
    };
    // The text does not tell the kind: a whole float drops its point, so 1.0f prints like the
    // integer 1, and an absent value prints like an empty string.
    const Case cases[] = {
        { Value(), "" },
        { -17, "-17" },
        { 1.0f, "1" },
        { 0.1f, "0.1" },
        { -2.5f, "-2.5" },
        { 1e20f, "1e+20" },
        { 16777216.0f, "16777216" },
        { "as is", "as is" },
        { Value::IntArray {}, "[]" },
        { Value::IntArray { 1, -2 }, "[1, -2]" },
        { Value::FloatArray { 0.5f, 3.0f }, "[0.5, 3]" },
        { ValueMap {}, "{}" },
        { ValueMap { { "a", 1 }, { "b", ValueMap { { "c", "x" } } } }, "{[a, 1],[b, {[c, x]}]}" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.ToString(), c.text);
    // The float text reads back to the same float.
    for (float f : { 0.1f, 1.0f / 3, 3.4028235e38f, 1.17549435e-38f })
        EXPECT_EQ(std::stof(Value(f).ToString()), f);
}

TEST(ValueMapTest, KeepsInsertionOrderAndReplacesInPlace)
{
    ValueMap m;
    m.Put("b", 1);
    m.Put("a", 2);
    m.Put("c", 3);
    // A replacement may change the value's type and still keeps the key's place, so "a" stays
    // between "b" and "c".
    m.Put("a", "two");
    EXPECT_EQ(Keys(m), (std::vector<std::string> { "b", "a", "c" }));
    EXPECT_EQ(m.Get("a"), Value("two"));
    EXPECT_TRUE(m.Get("missing").IsNull());
    EXPECT_TRUE(m.Remove("b"));
    EXPECT_FALSE(m.Remove("b"));
    EXPECT_EQ(Keys(m), (std::vector<std::string> { "a", "c" }));
    m.Clear();
    EXPECT_TRUE(m.Empty());
}

TEST(ValueMapTest, LargeMapsKeepOrderAndFindEveryKey)
{
    // Crosses the size at which the map starts its hash index, then removes and re-adds.
    ValueMap m;
    const int n = 500;
    // Counting down puts key499 first, so insertion order differs from numeric order and an index
    // sorted by number would fail the checks below.
    for (int i = n - 1; i >= 0; --i)
        m.Put("key" + std::to_string(i), i);
    // Every third value is replaced by its negative. These keys already exist, so neither the
    // count nor the order changes.
    for (int i = 0; i < n; i += 3)
        m.Put("key" + std::to_string(i), -i);
    // Removes 0, 7, ... 497, which is 72 keys. The gaps are spread over the whole map, so
    // positions held by an index must be kept right after each removal.
    for (int i = 0; i < n; i += 7)
        ASSERT_TRUE(m.Remove("key" + std::to_string(i)));
    // key0 was removed just above, so this is a new entry and goes to the end instead of back to
    // its old place.
    m.Put("key0", 1000);
    // (500 + 6) / 7 is 72 removed keys, and one was added again: 500 - 72 + 1 = 429.
    ASSERT_EQ(m.Count(), size_t(n - (n + 6) / 7 + 1));
    // Starts at 1 because key0 is back in the map although 0 is a multiple of 7. A key such as
    // key21, a multiple of both 3 and 7, must be gone, so the removal is tested first.
    for (int i = 1; i < n; ++i) {
        const Value* v = m.Find("key" + std::to_string(i));
        if (i % 7 == 0) {
            EXPECT_EQ(v, nullptr) << i;
        } else {
            ASSERT_NE(v, nullptr) << i;
            EXPECT_EQ(v->As<int32_t>(), i % 3 == 0 ? -i : i);
        }
    }
    EXPECT_EQ(m.At(0).key, "key499");
    EXPECT_EQ(m.At(m.Count() - 1).key, "key0");
    // The copy has to find its keys by itself, also after the removals above.
    ValueMap copy = m;
    EXPECT_EQ(copy, m);
    EXPECT_EQ(copy.Get("key0"), Value(1000));
}

TEST(ValueMapTest, SetWithKeyPaths)
{
    ValueMap m;
    // Set creates the missing maps on the way: "a" gets a map holding "b", whose map holds "c".
    // The later calls add to those maps instead of replacing them.
    m.Set("a.b.c", 5);
    EXPECT_EQ(m.ToString(), "{[a, {[b, {[c, 5]}]}]}");
    m.Set("a.b.d", "x");
    m.Set("a.e", 1.5f);
    m.Set("f", 2);
    EXPECT_EQ(m.ToString(), "{[a, {[b, {[c, 5],[d, x]}],[e, 1.5]}],[f, 2]}");
    // A path through an empty name is kept as it is.
    m.Set("g..h", 3);
    EXPECT_EQ(m.Get("g").As<ValueMap>().Get("").As<ValueMap>().Get("h"), Value(3));

    // A non-map in the way stores nothing, an absent value included.
    const std::pair<Value, std::string> blockers[] = { { "s", "{[a, s]}" }, { Value(), "{[a, ]}" }, { 7, "{[a, 7]}" } };
    // An entry that is present but absent in value blocks the path just as a string or a number
    // does. Only a missing key is filled with a new map.
    for (const auto& [blocker, text] : blockers) {
        ValueMap b;
        b.Put("a", blocker);
        b.Set("a.b", 1);
        b.Set("a.b.c", 1);
        EXPECT_EQ(b.ToString(), text);
    }
}

TEST(ValueMapTest, ParentAndName)
{
    struct Case {
        const char* key;
        const char* parent;
        const char* name;
    };
    // The split is at the last dot. Without a dot the whole key is the name, so "abc" and ".a"
    // both have an empty parent.
    const Case cases[]
        = { { "a.b.c", "a.b", "c" }, { "abc", "", "abc" }, { "", "", "" }, { "a.", "a", "" }, { ".a", "", "a" } };
    for (const Case& c : cases) {
        EXPECT_EQ(ValueMap::GetParent(c.key), c.parent) << c.key;
        EXPECT_EQ(ValueMap::GetName(c.key), c.name) << c.key;
    }
}

TEST(ValueMapTest, ReadAddsAndReplacesInArrivalOrder)
{
    // Both entries are there before the read. "keep" does not occur in the frame and must survive,
    // since Read merges into the map and does not clear it.
    ValueMap m { { "keep", 1 }, { "b", 0 } };
    // Count 3: b=2 (replaces), a=absent (unknown tag 9), b again as "x".
    std::vector<uint8_t> frame { 0x2A, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 'b', 0x00, 0x02, 0, 0, 0, 0x01, 'a', 0x09,
        0x01, 'b', 0x02, 0x01, 'x' };
    // Four header bytes come first, then the count as 0x03 0x00, low byte first. Each entry is a
    // key with its length in front, a tag (0 integer, 2 string) and the value. Tag 9 has no value
    // bytes, so the next entry starts right after it.
    InPacket in(frame);
    m.Read(in);
    EXPECT_EQ(m.ToString(), "{[keep, 1],[b, x],[a, ]}");
    EXPECT_TRUE(m.Find("a") && m.Find("a")->IsNull());
}

// Short keys and values in a buffer that goes on past the frame, as the link's does, are read
// in one run; a key repeated inside the run, or one the map held before, replaces the value in
// place whether or not its bucket is shared with another key.
TEST(ValueMapTest, ReadOfShortEntriesInARoomyBufferReplacesRepeats)
{
    OutPacket out(PacketType::gui);
    const std::vector<std::pair<std::string, Value>> sent { { "keep", 4 }, { "a", 1 }, { "b", "x" }, { "c", 2.5f },
        { "a", 3 }, { "d", "y" }, { "b", "z" } };
    out.GetWriter().WriteInt16(int16_t(sent.size()));
    for (const auto& [key, value] : sent) {
        out.writeString(key);
        out.writeValue(value);
    }
    std::vector<uint8_t> roomy = out.GetBuffer();
    const size_t length = roomy.size();
    roomy.resize(length + 96, 0xC3);
    for (const bool heldBefore : { false, true }) {
        ValueMap m;
        if (heldBefore)
            m.Put("keep", 0);
        InPacket in(roomy, 0, length);
        m.Read(in);
        EXPECT_EQ(m.ToString(), "{[keep, 4],[a, 3],[b, z],[c, 2.5],[d, y]}") << heldBefore;
        EXPECT_EQ(in.Available(), 0u);
    }
}

TEST(ValueMapTest, ReadOfALargeMapReplacesRepeatsAndStoresNoEntryCutShort)
{
    // 12 keys (past the size at which the map indexes its keys), then k3 and k10 again, then an
    // entry whose value the payload cuts short.
    OutPacket out(PacketType::gui);
    // The count promises 15 entries: 12 keys, 2 repeats and the one cut short.
    out.GetWriter().WriteInt16(15);
    for (int i = 0; i < 12; ++i) {
        out.writeString("k" + std::to_string(i));
        out.writeValue(Value(i));
    }
    for (int i : { 3, 10 }) {
        out.writeString("k" + std::to_string(i));
        out.writeValue(Value(-i));
    }
    out.writeString("cut");
    // Tag 0 announces a four-byte integer, but only one byte of it follows.
    out.GetWriter().WriteByte(0);
    out.GetWriter().WriteByte(1);
    const std::vector<uint8_t> frame = out.GetBuffer();
    InPacket in(frame);
    ValueMap m;
    EXPECT_THROW(m.Read(in), EndOfDataError);
    // Entries read before the exception stay in the map, the repeats included, and the repeats add
    // nothing to the count.
    ASSERT_EQ(m.Count(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(m.At(size_t(i)).key, "k" + std::to_string(i));
        EXPECT_EQ(m.Get("k" + std::to_string(i)), Value(i == 3 || i == 10 ? -i : i));
    }
    EXPECT_FALSE(m.Contains("cut"));
}

// The map reader takes a quicker road for the common entry (short ASCII key, integer, float or
// short ASCII string, wholly inside the payload). Maps of every mix of entries, including
// repeated keys, non-ASCII text, lengths around the inline capacity and cuts at every byte,
// must read exactly as entry-by-entry reading through readString and readValue does.
TEST(ValueMapTest, ReadMatchesEntryByEntryReadingForEveryMixAndCut)
{
    std::mt19937 random(23);
    auto text = [&](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += char('a' + random() % 3);
        if (random() % 6 == 0)
            s += random() % 2 ? "\xC3\xA9" : "\xC3";
        return s;
    };
    const size_t lengths[] = { 0, 1, 3, 4, 7, 8, 15, 16, 24, 30, 31, 32, 40, 200 };
    // Every map is also read as a tagged value into this one value, which reuses the block of
    // the map it held, whatever that map held or where its reading stopped.
    Value kept;
    for (int round = 0; round < 300; ++round) {
        OutPacket out(PacketType::gui);
        const int count = int(random() % 12);
        out.GetWriter().WriteInt16(int16_t(count));
        for (int i = 0; i < count; ++i) {
            // Keys of one or two letters repeat often.
            out.writeString(random() % 4 ? text(1 + random() % 2) : text(lengths[random() % std::size(lengths)]));
            switch (random() % 6) {
            case 0:
                out.writeValue(int32_t(random()));
                break;
            case 1:
                out.writeValue(float(random() % 1000) / 8);
                break;
            case 2:
                out.writeValue(ValueMap { { "in", 1 } });
                break;
            case 3:
                out.GetWriter().WriteByte(9); // unknown tag: absent
                break;
            default:
                out.writeValue(text(lengths[random() % std::size(lengths)]));
                break;
            }
        }
        const std::vector<uint8_t> whole = out.GetBuffer();
        for (size_t cut = 4; cut <= whole.size(); cut += round % 3 == 0 ? 1 : 5) {
            std::vector<uint8_t> frame(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
            SCOPED_TRACE(::testing::PrintToString(frame));

            InPacket expectIn(frame);
            ValueMap expected;
            bool expectThrow = false;
            try {
                int n = expectIn.GetReader().ReadInt16();
                for (int i = 0; i < n; ++i) {
                    std::string key = expectIn.readString();
                    Value v = expectIn.readValue();
                    expected.Put(key, std::move(v));
                }
            } catch (const EndOfDataError&) {
                expectThrow = true;
            }

            InPacket in(frame);
            ValueMap read;
            bool threw = false;
            try {
                read.Read(in);
            } catch (const EndOfDataError&) {
                threw = true;
            }
            ASSERT_EQ(threw, expectThrow);
            ASSERT_EQ(read, expected);
            ASSERT_EQ(read.ToString(), expected.ToString());
            if (!threw) {
                ASSERT_EQ(in.GetReader().Position(), expectIn.GetReader().Position());
            }
            for (const auto& e : expected)
                ASSERT_EQ(read.Get(e.key), e.value) << e.key;

            // Read again from a buffer that goes on past the frame with bytes that are neither
            // ASCII nor zero, as the link's buffer does: short strings are then copied 32 bytes
            // at a time and must keep only their own.
            std::vector<uint8_t> tagged(3 + frame.size() + 1 + 80, 0xC3);
            std::copy(frame.begin(), frame.begin() + 4, tagged.begin() + 3);
            tagged[7] = 128;
            std::copy(frame.begin() + 4, frame.end(), tagged.begin() + 8);
            InPacket taggedIn(tagged, 3, frame.size() + 1);
            bool taggedThrew = false;
            try {
                taggedIn.readValue(kept);
            } catch (const EndOfDataError&) {
                taggedThrew = true;
            }
            ASSERT_EQ(taggedThrew, expectThrow);
            ASSERT_EQ(kept.As<ValueMap>(), expected);
        }
    }
}

// A decoded map of short keys and numbers owns no memory and is dropped without visiting its
// entries; entries that come to own memory afterwards, through Put, Set or a value changed in
// place, are still freed (the sanitizer build reports a leak otherwise).
TEST(ValueMapTest, EntriesThatComeToOwnMemoryAreFreed)
{
    const std::string longText(100, 'x');
    for (int way = 0; way < 4; ++way) {
        OutPacket out(PacketType::gui);
        out.writeValue(ValueMap { { "a", 1 }, { "b", 2.5f }, { "c", "short" } });
        InPacket in(out.GetBuffer());
        Value decoded = in.readValue();
        ValueMap& m = decoded.As<ValueMap>();
        switch (way) {
        case 0:
            *m.Find("a") = Value(longText);
            break;
        case 1:
            m.Put("b", Value(longText));
            break;
        case 2:
            m.Set("d.e", 3);
            break;
        default:
            m.Put(longText, 4);
            break;
        }
        ValueMap copy = m;
        EXPECT_EQ(copy, m);
        m.Clear();
        m.Put("again", Value(longText));
        EXPECT_EQ(m.Get("again"), Value(longText));
    }
}

// Maps keep their entries in one block per map, and each thread keeps a few freed blocks for
// reuse; a map decoded on one thread may be copied, grown and freed on another.
TEST(ValueMapTest, MapsMoveBetweenThreadsAndGrowAndShrink)
{
    std::vector<ValueMap> made;
    std::thread maker([&] {
        // Map number i holds i + 1 entries, so the sizes run from 1 to 50.
        for (int i = 0; i < 50; ++i) {
            ValueMap m;
            for (int k = 0; k <= i; ++k)
                m.Put("key" + std::to_string(k), Value("value of key " + std::to_string(k)));
            made.push_back(m);
        }
    });
    // The join comes before the first use of the vector here, which is why it needs no lock.
    maker.join();
    for (int i = 0; i < 50; ++i) {
        ValueMap& m = made[size_t(i)];
        ASSERT_EQ(m.Count(), size_t(i + 1));
        EXPECT_EQ(m.Get("key" + std::to_string(i)), Value("value of key " + std::to_string(i)));
        EXPECT_TRUE(m.Remove("key0"));
        EXPECT_FALSE(m.Contains("key0"));
        // Map 0 had key0 as its one entry and is empty now, so it has no entry at 0.
        if (i > 0) {
            EXPECT_EQ(m.At(0).key, "key1");
        }
        // Copied before the Clear, so the count at the end shows that the copy does not share its
        // entries with the original.
        ValueMap copy = m;
        m.Clear();
        EXPECT_TRUE(m.Empty());
        m.Put("again", 1);
        EXPECT_EQ(m.ToString(), "{[again, 1]}");
        EXPECT_EQ(copy.Count(), size_t(i));
    }
    // The maps are moved into the lambda, so clear frees them on this third thread. The lambda is
    // mutable because clear changes its captured vector.
    std::thread freer([moved = std::move(made)]() mutable { moved.clear(); });
    freer.join();
}

TEST(ValueMapTest, WriteLeavesOutEntriesWithoutAWireForm)
{
    // An absent value and an integer array are skipped by Write. The count it writes must leave
    // them out too, or Read would look for two more entries past the end.
    ValueMap m { { "i", 1 }, { "none", Value() }, { "arr", Value::IntArray { 1 } }, { "s", "v" } };
    OutPacket out(0);
    m.Write(out);
    InPacket in(out.GetBuffer());
    ValueMap back;
    back.Read(in);
    EXPECT_EQ(back.ToString(), "{[i, 1],[s, v]}");
    EXPECT_EQ(in.Available(), 0u);

    // The count is a signed 16-bit number, so 32767 is the most it can hold and 0x8000 entries are
    // one too many.
    ValueMap big;
    for (int i = 0; i < 0x8000; ++i)
        big.Put(std::to_string(i), i);
    OutPacket tooBig(0);
    EXPECT_THROW(big.Write(tooBig), ProtocolError);
}

} // namespace
} // namespace norvash
