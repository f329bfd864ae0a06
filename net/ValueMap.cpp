#include "net/ValueMap.h"

#include "net/InPacket.h"
#include "net/OutPacket.h"

#include <algorithm>
#include <charconv>
#include <functional>

namespace norvash {

namespace {

bool Writable(const Value& v)
{
    ValueKind k = v.Kind();
    return k == ValueKind::Int || k == ValueKind::Float || k == ValueKind::String || k == ValueKind::Map;
}

template <class T> void AppendNumber(std::string& out, T v)
{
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

void Value::AppendText(std::string& out) const
{
    switch (Kind()) {
    case ValueKind::Null:
        break;
    case ValueKind::Int:
        AppendNumber(out, std::get<1>(data));
        break;
    case ValueKind::Float:
        AppendNumber(out, std::get<2>(data));
        break;
    case ValueKind::String:
        out += std::get<3>(data);
        break;
    case ValueKind::IntArray:
        AppendArray(out, std::get<4>(data));
        break;
    case ValueKind::FloatArray:
        AppendArray(out, std::get<5>(data));
        break;
    case ValueKind::Map:
        std::get<6>(data).Get().AppendText(out);
        break;
    }
}

ValueMap::ValueMap(std::initializer_list<Entry> init)
{
    for (const Entry& e : init)
        Put(e.key, e.value);
}

size_t ValueMap::FindPosition(std::string_view key) const
{
    if (index.empty()) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].key == key)
                return i;
        return entries.size();
    }
    size_t mask = index.size() - 1;
    for (size_t slot = Hash(key) & mask;; slot = (slot + 1) & mask) {
        uint32_t at = index[slot];
        if (at == 0)
            return entries.size();
        if (entries[at - 1].key == key)
            return at - 1;
    }
}

const Value* ValueMap::Find(std::string_view key) const
{
    size_t at = FindPosition(key);
    return at < entries.size() ? &entries[at].value : nullptr;
}

const Value& ValueMap::Get(std::string_view key) const
{
    static const Value absent;
    const Value* v = Find(key);
    return v ? *v : absent;
}

void ValueMap::IndexInsert(size_t position)
{
    size_t mask = index.size() - 1;
    size_t slot = Hash(entries[position].key) & mask;
    while (index[slot] != 0)
        slot = (slot + 1) & mask;
    index[slot] = static_cast<uint32_t>(position + 1);
}

void ValueMap::RebuildIndex()
{
    if (entries.size() <= kScanLimit) {
        index.clear();
        return;
    }
    // At most half full, so that probe runs stay short.
    size_t slots = 32;
    while (slots < entries.size() * 2)
        slots *= 2;
    index.assign(slots, 0);
    for (size_t i = 0; i < entries.size(); ++i)
        IndexInsert(i);
}

void ValueMap::Put(std::string_view key, Value value)
{
    size_t at = FindPosition(key);
    if (at < entries.size()) {
        entries[at].value = std::move(value);
        return;
    }
    Store(std::string(key), std::move(value));
}

void ValueMap::Store(std::string&& key, Value&& value)
{
    entries.push_back({ std::move(key), std::move(value) });
    if (entries.size() <= kScanLimit)
        return;
    if (index.size() < entries.size() * 2)
        RebuildIndex();
    else
        IndexInsert(entries.size() - 1);
}

bool ValueMap::Remove(std::string_view key)
{
    size_t at = FindPosition(key);
    if (at == entries.size())
        return false;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
    RebuildIndex();
    return true;
}

void ValueMap::Clear()
{
    entries.clear();
    index.clear();
}

void ValueMap::Set(std::string_view key, Value value)
{
    ValueMap* map = this;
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
    int count = packet.GetReader().ReadInt16();
    if (count <= 0)
        return;
    // Every entry takes at least two bytes (an empty key and an unknown tag), which bounds
    // what a stated count can make this reserve.
    entries.reserve(entries.size() + std::min<size_t>(size_t(count), packet.Available() / 2));
    for (int i = 0; i < count; ++i) {
        // Read straight into a new last entry: a key received once (the usual case) is then
        // already in place, and only a repeated key moves its value to the earlier entry.
        Entry& e = entries.emplace_back();
        try {
            e.key = packet.readString();
            e.value = packet.readValue();
        } catch (...) {
            // An entry cut short by the end of the data is not stored.
            entries.pop_back();
            throw;
        }
        const size_t last = entries.size() - 1;
        size_t at = last;
        if (index.empty()) {
            const std::string& key = entries[last].key;
            for (size_t j = 0; j < last; ++j) {
                // Lengths and first bytes tell most keys apart without a call to compare.
                const std::string& other = entries[j].key;
                if (other.size() == key.size() && (key.empty() || other[0] == key[0]) && other == key) {
                    at = j;
                    break;
                }
            }
        } else {
            at = FindPosition(entries[last].key);
        }
        if (at < last) {
            entries[at].value = std::move(entries[last].value);
            entries.pop_back();
        } else if (entries.size() > kScanLimit) {
            if (index.size() < entries.size() * 2)
                RebuildIndex();
            else
                IndexInsert(last);
        }
    }
}

void ValueMap::Write(OutPacket& packet) const
{
    size_t count = 0;
    for (const Entry& e : entries)
        count += Writable(e.value);
    if (count > 0x7FFF)
        throw ProtocolError("A map of " + std::to_string(count) + " entries cannot be written");
    ByteWriter& w = packet.GetWriter();
    w.WriteInt16(static_cast<int16_t>(count));
    for (const Entry& e : entries) {
        if (!Writable(e.value))
            continue;
        packet.writeString(e.key);
        packet.writeValue(e.value);
    }
}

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

void ValueMap::AppendText(std::string& out) const
{
    out += '{';
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i)
            out += ',';
        out += '[';
        out += entries[i].key;
        out += ", ";
        entries[i].value.AppendText(out);
        out += ']';
    }
    out += '}';
}

} // namespace norvash
