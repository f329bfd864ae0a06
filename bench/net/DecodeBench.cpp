// Figures ending in _per_item or _per_lookup are seconds ("12.3n" is 12.3 ns).
// Decoding costs: a mixed GUI message (key path, index, a map of 8 entries) beside a walk over
// the same bytes that only follows the lengths and tags; ValueMap lookup beside a linear scan.
#include "net/InPacket.h"
#include "net/OutPacket.h"
#include "net/PacketType.h"
#include "net/ValueMap.h"

#include <benchmark/benchmark.h>

#include <cstring>

#include <algorithm>
#include <string>
#include <vector>

using namespace norvash;

namespace {

// Decoded items per message: the key path, the index, the map itself, and its 8 keys and 8
// values.
constexpr int kItems = 19;

std::vector<uint8_t> GuiMessage()
{
    OutPacket p(PacketType::gui);
    p.writeString("Root.inventory.list.item7.label");
    p.GetWriter().WriteInt16(3);
    ValueMap m;
    m.Put("text", "Iron sword of the north");
    m.Put("color", "#ffcc00");
    m.Put("size", 24);
    m.Put("x", 12.5f);
    m.Put("y", -3.25f);
    m.Put("image", "items/sword.png");
    m.Put("count", 1);
    m.Put("align", "lt");
    p.writeValue(m);
    return p.GetBuffer();
}

// The message at 16 places of a buffer about the size of the link's receive buffer, as
// frames land in it one after another, each at another offset within a 4 KiB page: where the
// frame lies beside the decoded entries changes what the processor makes of their loads and
// stores (a load whose address shares its low 12 bits with a store's waits for it), and a
// single place would give one of those cases, by chance, for the whole run. Every benchmark
// below cycles through the same places.
struct PlacedMessages {
    std::vector<uint8_t> buffer = std::vector<uint8_t>((size_t(1) << 16) + 4096);
    std::vector<size_t> offsets;
    size_t length = 0;
    PlacedMessages()
    {
        const std::vector<uint8_t> message = GuiMessage();
        length = message.size();
        for (size_t i = 0; i < 16; ++i) {
            const size_t at = i * 4096 + i * 263 % 4096 / 8 * 8;
            std::copy(message.begin(), message.end(), buffer.begin() + std::ptrdiff_t(at));
            offsets.push_back(at);
        }
    }
    size_t Next(size_t& k) const { return offsets[k++ & 15]; }
};

// As the controller decodes a GUI message: into the key path and the value it keeps for
// decoding, whose map's block the next message reuses.
void BM_DecodeGuiMessage(benchmark::State& state)
{
    const PlacedMessages placed;
    size_t k = 0;
    SmallString key;
    Value v;
    for (auto _ : state) {
        InPacket p(placed.buffer, placed.Next(k), placed.length);
        p.readString(key);
        int16_t index = p.GetReader().ReadInt16();
        p.readValue(v);
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(index);
        benchmark::DoNotOptimize(v);
    }
    state.counters["ns_per_item"] = benchmark::Counter(
        double(kItems) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecodeGuiMessage);

// The same message decoded into a new value each time: the map's block comes from the
// thread's few kept blocks and goes back to them.
void BM_DecodeGuiMessageFresh(benchmark::State& state)
{
    const PlacedMessages placed;
    size_t k = 0;
    for (auto _ : state) {
        InPacket p(placed.buffer, placed.Next(k), placed.length);
        SmallString key;
        p.readString(key);
        int16_t index = p.GetReader().ReadInt16();
        Value v = p.readValue();
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(index);
        benchmark::DoNotOptimize(v);
    }
    state.counters["ns_per_item"] = benchmark::Counter(
        double(kItems) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecodeGuiMessageFresh);

// Baseline: the same bytes walked by their lengths and tags, building nothing.
size_t SkipString(const uint8_t* b, size_t at)
{
    size_t n = b[at++];
    if (n & 0x80)
        n = (n & 0x7F) | (size_t(b[at++]) << 7);
    return at + n;
}

size_t SkipValue(const uint8_t* b, size_t at, size_t& checksum)
{
    uint8_t tag = b[at++];
    checksum += tag;
    switch (tag) {
    case 0:
    case 1:
        return at + 4;
    case 2:
        return SkipString(b, at);
    case 128: {
        int count = int16_t(b[at] | (b[at + 1] << 8));
        at += 2;
        for (int i = 0; i < count; ++i)
            at = SkipValue(b, SkipString(b, at), checksum);
        return at;
    }
    default:
        return at;
    }
}

void BM_WalkGuiMessage(benchmark::State& state)
{
    const PlacedMessages placed;
    size_t k = 0;
    for (auto _ : state) {
        const uint8_t* b = placed.buffer.data() + placed.Next(k);
        benchmark::DoNotOptimize(b);
        size_t checksum = 0;
        size_t at = SkipString(b, 4) + 2;
        at = SkipValue(b, at, checksum);
        benchmark::DoNotOptimize(at);
        benchmark::DoNotOptimize(checksum);
    }
    state.counters["ns_per_item"] = benchmark::Counter(
        double(kItems) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WalkGuiMessage);

// The least a decoder that builds owned values does with the same bytes: the key path and
// every key and short string copied into a slot of its own (the 32-byte inline form a decoded
// key or text takes), numbers stored beside them, repeated keys noted; no bounds, tag or UTF-8
// checks, no map to fill, nothing allocated or freed. What it costs beside the walk is the
// floor of decoding into values that own their bytes.
void BM_CopyGuiMessageFloor(benchmark::State& state)
{
    struct Slot {
        char key[32];
        char value[32];
        uint8_t kind;
    };
    static Slot slots[16];
    const PlacedMessages placed;
    size_t k = 0;
    for (auto _ : state) {
        const uint8_t* b = placed.buffer.data() + placed.Next(k);
        benchmark::DoNotOptimize(b);
        size_t at = 4;
        char path[32];
        size_t n = b[at];
        CopyShortWide(path, reinterpret_cast<const char*>(b + at + 1), n);
        at += 1 + n;
        int16_t index = int16_t(b[at] | (b[at + 1] << 8));
        at += 3; // the index and the map's tag
        const int count = int16_t(b[at] | (b[at + 1] << 8));
        at += 2;
        uint64_t buckets = 0;
        unsigned repeated = 0;
        for (int i = 0; i < count; ++i) {
            Slot& e = slots[i];
            const size_t keyLength = b[at];
            unsigned bucket = 0;
            CopyShortWide(e.key, reinterpret_cast<const char*>(b + at + 1), keyLength, &bucket);
            repeated |= unsigned(buckets >> (bucket & 63)) & 1;
            buckets |= uint64_t(1) << (bucket & 63);
            at += 1 + keyLength;
            const uint8_t tag = b[at];
            if (tag <= 1) {
                std::memcpy(e.value, b + at + 1, 4);
                e.kind = uint8_t(tag + 1);
                at += 5;
            } else {
                const size_t length = b[at + 1];
                CopyShortWide(e.value, reinterpret_cast<const char*>(b + at + 2), length);
                e.kind = 3;
                at += 2 + length;
            }
        }
        benchmark::DoNotOptimize(path);
        benchmark::DoNotOptimize(index);
        benchmark::DoNotOptimize(repeated);
        benchmark::DoNotOptimize(slots);
        benchmark::DoNotOptimize(at);
    }
    state.counters["ns_per_item"] = benchmark::Counter(
        double(kItems) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CopyGuiMessageFloor);

// The keys of the map of n entries below.
std::vector<std::string> KeysOf(int n)
{
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i)
        keys.push_back("property" + std::to_string(i));
    return keys;
}

ValueMap MapOf(int n)
{
    ValueMap m;
    int i = 0;
    for (const auto& key : KeysOf(n))
        m.Put(key, i++);
    return m;
}

// Lookup of every key of a map of n entries.
void BM_MapFind(benchmark::State& state)
{
    const int n = int(state.range(0));
    ValueMap m = MapOf(n);
    std::vector<std::string> keys = KeysOf(n);
    for (auto _ : state)
        for (const auto& k : keys)
            benchmark::DoNotOptimize(m.Find(k));
    state.counters["ns_per_lookup"]
        = benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MapFind)->Arg(4)->Arg(8)->Arg(500);

// Baseline: the same lookups as a scan of the ordered entries.
void BM_MapLinearScan(benchmark::State& state)
{
    const int n = int(state.range(0));
    ValueMap m = MapOf(n);
    std::vector<std::string> keys = KeysOf(n);
    for (auto _ : state)
        for (const auto& k : keys) {
            const Value* found = nullptr;
            for (const auto& e : m)
                if (e.key == k) {
                    found = &e.value;
                    break;
                }
            benchmark::DoNotOptimize(found);
        }
    state.counters["ns_per_lookup"]
        = benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MapLinearScan)->Arg(4)->Arg(8)->Arg(500);

} // namespace
