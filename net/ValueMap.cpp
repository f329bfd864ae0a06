#include "net/ValueMap.h"

#include "net/InPacket.h"
#include "net/OutPacket.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

namespace norvash {

namespace {

// Write asks this once while counting and again while writing, so the stated count and the entries
// that follow agree.
bool Writable(const Value& v)
{
    ValueKind k = v.Kind();
    return k == ValueKind::Int || k == ValueKind::Float || k == ValueKind::String || k == ValueKind::Map;
}

template <class T> void AppendNumber(std::string& out, T v)
{
    // 32 characters hold the longest int32_t or shortest-form float, so the result's error code is
    // not checked. A float without a fraction prints like an integer: 1.0f gives "1".
    char buf[32];
    auto result = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, result.ptr);
}

template <class A> void AppendArray(std::string& out, const A& a)
{
    out += '[';
    for (size_t i = 0; i < a.size(); ++i) {
        if (i)
            out += ", ";
        AppendNumber(out, a[i]);
    }
    out += ']';
}

// IndexInsert and FindPosition must hash alike, or a stored key would be probed for in the wrong
// slots.
size_t Hash(std::string_view key)
{
    return std::hash<std::string_view> {}(key);
}

} // namespace

const char* Value::KindName(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Null:
        return "absent";
    case ValueKind::Int:
        return "integer";
    case ValueKind::Float:
        return "float";
    case ValueKind::String:
        return "string";
    case ValueKind::IntArray:
        return "integer array";
    case ValueKind::FloatArray:
        return "float array";
    case ValueKind::Map:
        return "map";
    }
    // Reached only when the byte holds a number outside the enumeration.
    return "unknown";
}

void Value::ThrowWrongKind(ValueKind expected) const
{
    throw ValueTypeError(std::string("Wrong type found: expected ") + KindName(expected) + ", got " + KindName(Kind()));
}

std::string Value::ToString() const
{
    std::string out;
    AppendText(out);
    return out;
}

// Appends to the caller's buffer, so nested maps add their text without a temporary string at each
// level.
void Value::AppendText(std::string& out) const
{
    switch (kind) {
    case ValueKind::Null:
        break;
    case ValueKind::Int:
        AppendNumber(out, i);
        break;
    case ValueKind::Float:
        AppendNumber(out, f);
        break;
    case ValueKind::String:
        out += s.view();
        break;
    case ValueKind::IntArray:
        AppendArray(out, *ia);
        break;
    case ValueKind::FloatArray:
        AppendArray(out, *fa);
        break;
    case ValueKind::Map:
        m.AppendText(out);
        break;
    }
}

// Frees what the kind owns but leaves kind unchanged; Reset sets it to Null afterwards.
void Value::Destroy()
{
    switch (kind) {
    case ValueKind::String:
        std::destroy_at(&s);
        break;
    case ValueKind::IntArray:
        delete ia;
        break;
    case ValueKind::FloatArray:
        delete fa;
        break;
    case ValueKind::Map:
        std::destroy_at(&m);
        break;
    default:
        break;
    }
}

// Expects this value to hold nothing, since it constructs into the union without destroying.
// Arrays and maps are copied deeply.
void Value::CopyFrom(const Value& other)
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
        std::construct_at(&s, other.s);
        break;
    case ValueKind::IntArray:
        ia = new IntArray(*other.ia);
        break;
    case ValueKind::FloatArray:
        fa = new FloatArray(*other.fa);
        break;
    case ValueKind::Map:
        std::construct_at(&m, other.m);
        break;
    }
    // Set last: if an allocation above throws, the value still counts as absent and no half-made
    // content is destroyed.
    kind = other.kind;
}

bool operator==(const Value& a, const Value& b)
{
    // Kinds must match first, so integer 1 and float 1.0 differ. Floats compare by ==, so a NaN is
    // unequal even to itself.
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case ValueKind::Null:
        return true;
    case ValueKind::Int:
        return a.i == b.i;
    case ValueKind::Float:
        return a.f == b.f;
    case ValueKind::String:
        return a.s == b.s;
    case ValueKind::IntArray:
        return *a.ia == *b.ia;
    case ValueKind::FloatArray:
        return *a.fa == *b.fa;
    case ValueKind::Map:
        return a.m == b.m;
    }
    return false;
}

namespace {

// Each thread keeps a few freed blocks of the small capacities (4, 8 and 16 entries), so that
// the maps of a stream of messages, decoded and dropped one after another, reuse the same
// blocks instead of going to the allocator for each.
constexpr size_t kCachedClasses = 3;
constexpr size_t kCachedPerClass = 4;
// Each row is a stack: count[c] is the number of blocks held and the next free place. A thread
// keeps at most 3 * 4 = 12 blocks.
struct BlockCache {
    void* blocks[kCachedClasses][kCachedPerClass];
    size_t count[kCachedClasses];
};
// Trivially destructible, so it stays usable while the thread's other objects are destroyed;
// closed (and emptied) by the guard below when the thread ends.
thread_local BlockCache cache {};
// Maps destroyed after the guard has run on this thread see this flag and give their blocks
// straight to operator delete, as nothing would empty the cache again.
thread_local bool cacheClosed = false;
struct BlockCacheGuard {
    ~BlockCacheGuard()
    {
        cacheClosed = true;
        for (size_t c = 0; c < kCachedClasses; ++c)
            while (cache.count[c] > 0)
                ::operator delete(cache.blocks[c][--cache.count[c]]);
    }
};
thread_local BlockCacheGuard cacheGuard;

// The class of a capacity (4 << class entries), or kCachedClasses when it is not cached.
size_t ClassOf(size_t capacity)
{
    for (size_t c = 0; c < kCachedClasses; ++c)
        if (capacity == (size_t(4) << c))
            return c;
    return kCachedClasses;
}

} // namespace

ValueMap::Rep* ValueMap::Allocate(size_t capacity)
{
    if (capacity > UINT32_MAX)
        throw std::length_error("A map of " + std::to_string(capacity) + " entries");
    // Small capacities round up to a cached class.
    for (size_t c = 0; c < kCachedClasses; ++c)
        if (capacity <= (size_t(4) << c)) {
            capacity = size_t(4) << c;
            break;
        }
    void* block = nullptr;
    const size_t c = ClassOf(capacity);
    if (c < kCachedClasses && cache.count[c] > 0)
        block = cache.blocks[c][--cache.count[c]];
    else
        block = ::operator new(sizeof(Rep) + capacity * sizeof(Entry));
    return new (block) Rep { 0, static_cast<uint32_t>(capacity), nullptr, 0, true };
}

// Neither entries nor index are touched here: Free has already disposed of them, and Reserve has
// moved them to the new block. The block joins the cache of the releasing thread, whichever thread
// allocated it.
void ValueMap::Release(Rep* r)
{
    const size_t c = ClassOf(r->capacity);
    if (c < kCachedClasses && !cacheClosed && cache.count[c] < kCachedPerClass) {
        // Touching the guard makes sure it exists to empty the cache when the thread ends.
        (void)&cacheGuard;
        cache.blocks[c][cache.count[c]++] = r;
        return;
    }
    ::operator delete(r);
}

bool ValueMap::IsPlain(const Entry& e)
{
    const ValueKind k = e.value.Kind();
    return e.key.IsInline() && (k < ValueKind::String || (k == ValueKind::String && e.value.s.IsInline()));
}

void ValueMap::DestroyEntries(Rep* r)
{
    if (!r->plain) {
        Entry* e = r->Entries();
        for (uint32_t i = 0; i < r->count; ++i)
            std::destroy_at(e + i);
    }
    r->count = 0;
    r->plain = true;
}

void ValueMap::Free(Rep* r)
{
    if (!r)
        return;
    DestroyEntries(r);
    delete[] r->index;
    Release(r);
}

void ValueMap::Reserve(size_t capacity)
{
    const size_t have = rep ? rep->capacity : 0;
    if (capacity <= have)
        return;
    Rep* grown = Allocate(std::max(capacity, have * 2));
    if (rep) {
        Entry* from = rep->Entries();
        Entry* to = grown->Entries();
        for (uint32_t i = 0; i < rep->count; ++i) {
            std::construct_at(to + i, std::move(from[i]));
            std::destroy_at(from + i);
        }
        grown->count = rep->count;
        grown->index = rep->index;
        grown->indexSlots = rep->indexSlots;
        grown->plain = rep->plain;
        Release(rep);
    }
    rep = grown;
}

ValueMap::ValueMap(std::initializer_list<Entry> init)
{
    Reserve(init.size());
    // Put makes a repeated key keep its first position and take its last value.
    for (const Entry& e : init)
        Put(e.key, e.value);
}

ValueMap::ValueMap(const ValueMap& other)
{
    if (other.Empty())
        return;
    rep = Allocate(other.rep->count);
    rep->plain = other.rep->plain;
    try {
        for (const Entry& e : other) {
            std::construct_at(rep->Entries() + rep->count, e);
            ++rep->count;
        }
        RebuildIndex();
    } catch (...) {
        Free(std::exchange(rep, nullptr));
        throw;
    }
}

ValueMap& ValueMap::operator=(const ValueMap& other)
{
    if (this != &other) {
        // Copying before freeing leaves this map intact if the copy throws, and also allows other
        // to lie inside one of this map's own values.
        ValueMap copy(other);
        Free(rep);
        rep = std::exchange(copy.rep, nullptr);
    }
    return *this;
}

ValueMap& ValueMap::operator=(ValueMap&& other) noexcept
{
    if (this != &other) {
        Free(rep);
        rep = std::exchange(other.rep, nullptr);
    }
    return *this;
}

ValueMap::~ValueMap()
{
    Free(rep);
}

// Order counts: maps with the same entries stored in a different order are unequal.
bool operator==(const ValueMap& a, const ValueMap& b)
{
    if (a.Count() != b.Count())
        return false;
    for (size_t i = 0; i < a.Count(); ++i)
        if (!(a.At(i) == b.At(i)))
            return false;
    return true;
}

// Returns the key's position, or Count() when it is missing, which is 0 for a map without a block.
// Callers test for a miss by comparing with Count().
size_t ValueMap::FindPosition(std::string_view key) const
{
    if (!rep)
        return 0;
    const Entry* e = rep->Entries();
    if (!rep->index) {
        for (size_t i = 0; i < rep->count; ++i)
            if (e[i].key == key)
                return i;
        return rep->count;
    }
    // The slot count is a power of two, so the mask replaces a modulo. The table is at most half
    // full, so a free slot always ends the probe.
    size_t mask = rep->indexSlots - 1;
    for (size_t slot = Hash(key) & mask;; slot = (slot + 1) & mask) {
        uint32_t at = rep->index[slot];
        if (at == 0)
            return rep->count;
        if (e[at - 1].key == key)
            return at - 1;
    }
}

// The pointer leads into the block, so growth, removal or clearing can invalidate it.
const Value* ValueMap::Find(std::string_view key) const
{
    size_t at = FindPosition(key);
    return at < Count() ? &rep->Entries()[at].value : nullptr;
}

const Value& ValueMap::Get(std::string_view key) const
{
    // One shared absent value serves every miss, so the returned reference stays valid after the
    // call.
    static const Value absent;
    const Value* v = Find(key);
    return v ? *v : absent;
}

// Requires an index with a free slot and a position not yet in it; it does not look for
// duplicates.
void ValueMap::IndexInsert(size_t position)
{
    size_t mask = rep->indexSlots - 1;
    size_t slot = Hash(rep->Entries()[position].key) & mask;
    while (rep->index[slot] != 0)
        slot = (slot + 1) & mask;
    rep->index[slot] = static_cast<uint32_t>(position + 1);
}

// Builds the index afresh from the entries, or drops it when the count is back to kScanLimit or
// less.
void ValueMap::RebuildIndex()
{
    if (!rep)
        return;
    // Cleared before the new allocation, so that if it throws the map has no dangling index and
    // falls back to scanning.
    delete[] std::exchange(rep->index, nullptr);
    rep->indexSlots = 0;
    if (rep->count <= kScanLimit)
        return;
    // At most half full, so that probe runs stay short.
    size_t slots = 32;
    while (slots < size_t(rep->count) * 2)
        slots *= 2;
    rep->index = new uint32_t[slots]();
    rep->indexSlots = slots;
    for (size_t i = 0; i < rep->count; ++i)
        IndexInsert(i);
}

// Call after count has been raised, with the new entry last. The ninth entry creates 32 slots,
// entries 10 to 16 are inserted singly, and the 17th needs 34, so the table is rebuilt with 64.
void ValueMap::AfterAppend()
{
    if (rep->count <= kScanLimit)
        return;
    if (rep->indexSlots < size_t(rep->count) * 2)
        RebuildIndex();
    else
        IndexInsert(rep->count - 1);
}

void ValueMap::Put(std::string_view key, Value value)
{
    size_t at = FindPosition(key);
    if (at < Count()) {
        Entry& e = rep->Entries()[at];
        e.value = std::move(value);
        rep->plain = rep->plain && IsPlain(e);
        return;
    }
    Store(key, std::move(value));
}

void ValueMap::Store(std::string_view key, Value&& value)
{
    SmallString k(key);
    Reserve(Count() + 1);
    Entry* e = new (rep->Entries() + rep->count) Entry { std::move(k), std::move(value) };
    ++rep->count;
    rep->plain = rep->plain && IsPlain(*e);
    AfterAppend();
}

bool ValueMap::Remove(std::string_view key)
{
    size_t at = FindPosition(key);
    if (at == Count())
        return false;
    Entry* e = rep->Entries();
    // Closes the gap to keep the order. Later entries change position, so the whole index is
    // rebuilt below, making removal linear in the map's size.
    for (size_t j = at; j + 1 < rep->count; ++j)
        e[j] = std::move(e[j + 1]);
    std::destroy_at(e + rep->count - 1);
    --rep->count;
    RebuildIndex();
    return true;
}

void ValueMap::ClearEntries()
{
    if (!rep)
        return;
    // The block stays for the entries to come.
    DestroyEntries(rep);
    RebuildIndex();
}

void ValueMap::Set(std::string_view key, Value value)
{
    ValueMap* map = this;
    // For "a.b.c" the loop steps into a, then b, and leaves "c" to store. Once a missing map is
    // created everything below it is missing too, so a call that stops at a non-map has created
    // nothing.
    for (size_t dot; (dot = key.find('.')) != std::string_view::npos; key.remove_prefix(dot + 1)) {
        std::string_view head = key.substr(0, dot);
        Value* existing = map->Find(head);
        if (!existing) {
            map->Put(head, ValueMap());
            existing = map->Find(head);
        }
        map = existing->TryAs<ValueMap>();
        if (!map)
            return;
    }
    map->Put(key, std::move(value));
}

void ValueMap::Read(InPacket& packet)
{
    ByteReader& reader = packet.GetReader();
    int count = reader.ReadInt16();
    if (count <= 0)
        return;
    // Every entry takes at least two bytes (an empty key and an unknown tag), which bounds
    // what a stated count can make this reserve; there is room for one entry at least.
    if (const size_t wanted = Count() + std::max<size_t>(1, std::min<size_t>(size_t(count), packet.Available() / 2));
        !rep || rep->capacity < wanted)
        Reserve(wanted);
    // The tight run below keeps the buckets of the keys stored so far folded into one word (64
    // of them): a key whose bit is clear is a new key, and only one whose bit is set is
    // compared with the few keys before it.
    uint64_t folded = 0;
    if (rep->count != 0 && rep->count < kScanLimit)
        for (const Entry& e : *this)
            folded |= uint64_t(1) << (e.key.Bucket() & 63);
    // The read position, the entry count and the plain flag are kept in locals while entries
    // take the common road (stores into the entries could otherwise alias them), and written
    // back before anything else looks at them.
    const uint8_t* const frame = reader.Bytes().data();
    const size_t length = reader.Length();
    // Bytes that may be read from the frame's start, at least its length: where 32 follow a
    // short string, it is copied by whole moves.
    const size_t readable = packet.ReadableFrom(frame);
    size_t position = reader.Position();
    Rep* r = rep;
    size_t n = r->count;
    bool plain = r->plain;
    auto writeBack = [&] {
        r->count = uint32_t(n);
        r->plain = plain;
        reader.Skip(position - reader.Position());
    };
    int i = 0;
    // The run of common entries that most maps are, read here in one tight loop: a key of up
    // to 31 ASCII bytes not stored before and an integer, a float or a string of up to 31
    // ASCII bytes, with room for the entry and the 66 bytes its strings are copied from
    // readable. The first other entry ends the run (what the run wrote of it owns nothing) and
    // is read by the loop below, as are all after it.
    if (readable >= 66) {
        const uint8_t* p = frame + position;
        const uint8_t* const end = frame + length;
        // The last place an entry may start at for its 66 bytes to be readable.
        const uint8_t* const wideLast = frame + readable - 66;
        const size_t limit = std::min<size_t>(r->capacity, kScanLimit);
        const int run = n < limit ? int(std::min<size_t>(size_t(count), limit - n)) : 0;
        Entry* e = r->Entries() + n;
        for (; i < run && p <= wideLast; ++i, ++e) {
            // What decides the entry's shape is read before anything is written (the bytes
            // are readable even past the frame; the tests of each kind of value below keep the
            // entry inside it). Where the next entry starts is worked out in the branch of each
            // kind, so that after a number it does not wait for the byte a string's length
            // would be in.
            const size_t keyLength = p[0];
            if (keyLength > SmallString::kInlineCapacity)
                break;
            const uint8_t* const v = p + 1 + keyLength;
            const uint8_t tag = v[0];
            const size_t textLength = v[1];
            const uint32_t bits
                = uint32_t(v[1]) | (uint32_t(v[2]) << 8) | (uint32_t(v[3]) << 16) | (uint32_t(v[4]) << 24);
            ::new (static_cast<void*>(&e->key)) SmallString(SmallString::ToBeWritten {});
            unsigned bucket;
            unsigned nonAscii = CopyShortWideMask(e->key.raw, reinterpret_cast<const char*>(p + 1), keyLength, &bucket);
            const uint8_t* next;
            if (tag <= 1) {
                next = v + 5;
                if (next > end)
                    break;
                ::new (static_cast<void*>(&e->value)) Value();
                if (tag == 0) {
                    e->value.i = static_cast<int32_t>(bits);
                    e->value.kind = ValueKind::Int;
                } else {
                    e->value.f = std::bit_cast<float>(bits);
                    e->value.kind = ValueKind::Float;
                }
            } else if (tag == 2 && textLength <= SmallString::kInlineCapacity) {
                next = v + 2 + textLength;
                if (next > end)
                    break;
                ::new (static_cast<void*>(&e->value)) Value();
                ::new (static_cast<void*>(&e->value.s)) SmallString(SmallString::ToBeWritten {});
                e->value.kind = ValueKind::String;
                nonAscii |= CopyShortWideMask(e->value.s.raw, reinterpret_cast<const char*>(v + 2), textLength);
            } else {
                break;
            }
            if (nonAscii)
                break;
            const uint64_t bit = uint64_t(1) << (bucket & 63);
            if (folded & bit) {
                // Perhaps a repeated key (for 8 keys, about one map in three): looked for among
                // the entries before this one, which a map this small scans.
                r->count = uint32_t(n + size_t(i));
                if (FindPosition(e->key) < r->count)
                    break;
            }
            folded |= bit;
            p = next;
        }
        n += size_t(i);
        position = size_t(p - frame);
    }
    if (i == count) {
        writeBack();
        return;
    }
    // A set of the key buckets stored so far, all 256 of them: a key whose bucket is new is a
    // new key, and only one whose bucket is taken is looked for among the others (for a map of
    // 8 keys, one time in nine).
    uint64_t buckets[4] = {};
    auto seen = [&buckets](unsigned bucket) {
        uint64_t& word = buckets[bucket >> 6];
        const uint64_t bit = uint64_t(1) << (bucket & 63);
        const bool taken = (word & bit) != 0;
        word |= bit;
        return taken;
    };
    for (size_t k = 0; k < n; ++k)
        seen(r->Entries()[k].key.Bucket());
    for (; i < count; ++i) {
        // Read straight into a new last entry: a key received once (the usual case) is then
        // already in place, and only a repeated key moves its value to the earlier entry.
        if (n == r->capacity) {
            writeBack();
            Reserve(n + 1);
            r = rep;
        }
        Entry* const e = r->Entries() + n;
        // The common entry, read here: a key of up to 31 ASCII bytes and an integer, a float
        // or a string of up to 31 ASCII bytes, all inside the payload. Anything else is read in
        // full by the packet, from the entry's start.
        const uint8_t* const at = frame + position;
        const size_t available = length - position;
        bool quick = false;
        unsigned bucket = 0;
        if (available >= 2) {
            const size_t keyLength = at[0];
            if (keyLength <= SmallString::kInlineCapacity && keyLength + 2 <= available) {
                ::new (static_cast<void*>(&e->key)) SmallString(SmallString::ToBeWritten {});
                std::construct_at(&e->value);
                const bool wide = readable - position > 32;
                const bool ascii = wide
                    ? CopyShortWide(e->key.raw, reinterpret_cast<const char*>(at + 1), keyLength, &bucket)
                    : CopyShort(e->key.raw, reinterpret_cast<const char*>(at + 1), keyLength, &bucket);
                const uint8_t* v = at + 1 + keyLength;
                const size_t rest = available - 1 - keyLength;
                if (ascii && v[0] <= 1 && rest >= 5) {
                    const uint32_t bits
                        = uint32_t(v[1]) | (uint32_t(v[2]) << 8) | (uint32_t(v[3]) << 16) | (uint32_t(v[4]) << 24);
                    if (v[0] == 0) {
                        e->value.i = static_cast<int32_t>(bits);
                        e->value.kind = ValueKind::Int;
                    } else {
                        e->value.f = std::bit_cast<float>(bits);
                        e->value.kind = ValueKind::Float;
                    }
                    position += 1 + keyLength + 5;
                    quick = true;
                } else if (ascii && v[0] == 2 && rest >= 2 && v[1] <= SmallString::kInlineCapacity
                    && size_t(v[1]) + 2 <= rest) {
                    ::new (static_cast<void*>(&e->value.s)) SmallString(SmallString::ToBeWritten {});
                    e->value.kind = ValueKind::String;
                    const char* chars = reinterpret_cast<const char*>(v + 2);
                    if (readable - position - keyLength > 34 ? CopyShortWide(e->value.s.raw, chars, v[1])
                                                             : CopyShort(e->value.s.raw, chars, v[1])) {
                        position += 1 + keyLength + 2 + v[1];
                        quick = true;
                    }
                }
                // What the common road wrote owns nothing, so the full reading may start over it.
            }
        }
        if (!quick) {
            writeBack();
            std::construct_at(e);
            ++r->count;
            try {
                packet.readString(e->key);
                packet.readValue(e->value);
            } catch (...) {
                // An entry cut short by the end of the data is not stored.
                std::destroy_at(e);
                --r->count;
                throw;
            }
            position = reader.Position();
            bucket = e->key.Bucket();
            plain = plain && IsPlain(*e);
        }
        if (!seen(bucket)) {
            ++n;
            if (n > kScanLimit) {
                r->count = uint32_t(n);
                AfterAppend();
            }
            continue;
        }
        // Perhaps a repeated key: looked for among the entries before this one.
        r->count = uint32_t(n);
        const size_t found = FindPosition(e->key);
        if (found < n) {
            r->Entries()[found].value = std::move(e->value);
            std::destroy_at(e);
        } else {
            ++n;
            r->count = uint32_t(n);
            AfterAppend();
        }
    }
    writeBack();
}

void ValueMap::Write(OutPacket& packet) const
{
    size_t count = 0;
    for (const Entry& e : *this)
        count += Writable(e.value);
    // Checked before anything is written, since the count goes out first as a signed 16-bit
    // number.
    if (count > 0x7FFF)
        throw ProtocolError("A map of " + std::to_string(count) + " entries cannot be written");
    ByteWriter& w = packet.GetWriter();
    w.WriteInt16(static_cast<int16_t>(count));
    for (const Entry& e : *this) {
        if (!Writable(e.value))
            continue;
        packet.writeString(e.key);
        packet.writeValue(e.value);
    }
}

// "a.b.c" gives "a.b" here and "c" from GetName.
std::string ValueMap::GetParent(std::string_view key)
{
    size_t dot = key.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(key.substr(0, dot));
}

std::string ValueMap::GetName(std::string_view key)
{
    size_t dot = key.rfind('.');
    return std::string(dot == std::string_view::npos ? key : key.substr(dot + 1));
}

std::string ValueMap::ToString() const
{
    std::string out;
    AppendText(out);
    return out;
}

// Keys and strings are written without quoting or escaping, so the text is for reading and cannot
// be parsed back reliably.
void ValueMap::AppendText(std::string& out) const
{
    out += '{';
    for (size_t i = 0; i < Count(); ++i) {
        if (i)
            out += ',';
        out += '[';
        out += At(i).key.view();
        out += ", ";
        At(i).value.AppendText(out);
        out += ']';
    }
    out += '}';
}

} // namespace norvash
