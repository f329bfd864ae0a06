/*
 * Turns typed values into tagged strings for the persistent store and back, and keeps a list of
 * their names beside them. Set changes the value, then the list, then saves both; Stored walks the
 * list and reads each name through Get. Nothing is cached, so a read sees the latest Set.
 */
#include "settings/Props.h"

#include "engine/core/Log.h"
#include "engine/services/PersistentStore.h"

#include <charconv>
#include <set>

namespace norvash {

namespace {

constexpr std::string_view kIndexKey = "names";

// The text after the last tab is a name too: "gui\tlang" gives two names, and an index without a
// tab gives one, so the result is never empty.
std::vector<std::string> SplitIndex(std::string_view index)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (true) {
        size_t tab = index.find('\t', start);
        names.emplace_back(index.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return names;
        start = tab + 1;
    }
}

// The number must fill the whole text: "12x" stops at the x and gives none, as do an empty text
// and a number out of range.
template <class T> std::optional<T> ParseWhole(std::string_view text)
{
    T value {};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::string> Props::Encode(const Value& value)
{
    // An int32_t needs at most 11 characters and the shortest float text fits as well, so the
    // conversion errors are not checked.
    char buffer[32];
    if (const int32_t* i = value.TryAs<int32_t>()) {
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *i);
        return "i" + std::string(buffer, end);
    }
    if (const float* f = value.TryAs<float>()) {
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *f);
        return "f" + std::string(buffer, end);
    }
    if (const SmallString* s = value.TryAs<std::string>())
        return "s" + *s;
    return std::nullopt;
}

Value Props::Decode(std::string_view stored)
{
    if (stored.empty())
        return {};
    std::string_view rest = stored.substr(1);
    switch (stored[0]) {
    case 'i':
        if (auto i = ParseWhole<int32_t>(rest))
            return *i;
        return {};
    case 'f':
        if (auto f = ParseWhole<float>(rest))
            return *f;
        return {};
    case 's':
        return std::string(rest);
    default:
        return {};
    }
}

Value Props::Get(std::string_view name, Value def)
{
    std::optional<std::string> stored = PersistentStore::Instance().GetString(name);
    if (!stored)
        return def;
    Value value = Decode(*stored);
    return value.IsNull() ? def : value;
}

ValueMap Props::Get()
{
    if (Log::IsEnabled())
        if (std::optional<std::string> index = PersistentStore::Instance().GetString(kIndexKey))
            Log::Info("Prefs " + *index);
    return Stored();
}

ValueMap Props::Stored()
{
    ValueMap map;
    std::optional<std::string> index = PersistentStore::Instance().GetString(kIndexKey);
    if (!index)
        return map;
    // A name without a readable value is left out: the init message has no form for an entry
    // without a value.
    for (const std::string& name : SplitIndex(*index)) {
        // With an absent default, missing and unreadable values both come back absent, and one
        // test drops them.
        Value value = Get(name, Value());
        if (!value.IsNull())
            map.Put(name, std::move(value));
    }
    return map;
}

void Props::Set(std::string_view key, const Value& value)
{
    PersistentStore& store = PersistentStore::Instance();
    // The set keeps a replaced setting from being listed twice.
    std::set<std::string, std::less<>> names;
    if (std::optional<std::string> index = store.GetString(kIndexKey)) {
        for (std::string& name : SplitIndex(*index))
            names.insert(std::move(name));
    }

    if (!value.IsNull()) {
        // Encoding comes before the first write, so a refused value leaves the store untouched.
        std::optional<std::string> text = Encode(value);
        if (!text) {
            Log::Error("Wrong type found");
            return;
        }
        store.SetString(key, std::move(*text));
        names.emplace(key);
    } else {
        store.DeleteKey(key);
        if (auto it = names.find(key); it != names.end())
            names.erase(it);
    }

    // Rebuilt whole from the set: adding "lang" to "gui\thost" gives "gui\thost\tlang".
    std::string index;
    bool first = true;
    for (const std::string& name : names) {
        if (!first)
            index += '\t';
        index += name;
        first = false;
    }
    store.SetString(kIndexKey, std::move(index));
    store.Save();
}

} // namespace norvash
