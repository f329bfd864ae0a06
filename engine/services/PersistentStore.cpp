#include "engine/services/PersistentStore.h"

#include "engine/core/Log.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/DataFolder.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace norvash {

PersistentStore& PersistentStore::Instance()
{
    if (!instance_)
        instance_ = std::make_unique<PersistentStore>(DataFolder::Path() / "prefs.json");
    return *instance_;
}

PersistentStore::PersistentStore(std::filesystem::path file)
    : file_(std::move(file))
{
    Load();
}

std::optional<std::string> PersistentStore::GetString(std::string_view key) const
{
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

void PersistentStore::SetString(std::string_view key, std::string value)
{
    auto it = values_.find(key);
    if (it != values_.end())
        it->second = std::move(value);
    else
        values_.emplace(std::string(key), std::move(value));
}

void PersistentStore::DeleteKey(std::string_view key)
{
    auto it = values_.find(key);
    if (it != values_.end())
        values_.erase(it);
}

void PersistentStore::Load()
{
    AtomicFile::RemoveStale(file_);
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec))
        return;

    std::string problem;
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    if (in)
        text << in.rdbuf();
    if (!in || in.bad()) {
        problem = "cannot be read";
    } else {
        nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
        if (parsed.is_discarded()) {
            problem = "is not JSON";
        } else if (!parsed.is_object()) {
            problem = "is not a JSON object";
        } else {
            // One entry that is not in the storage form (a plain number, say) costs that entry
            // alone; the file as it was is copied aside first, so that nothing is lost.
            bool copied = false;
            for (const auto& [key, value] : parsed.items()) {
                if (value.is_string()) {
                    values_.emplace(key, value.get<std::string>());
                    continue;
                }
                std::filesystem::path aside = file_;
                aside += ".bad";
                if (!copied)
                    copied = std::filesystem::copy_file(
                        file_, aside, std::filesystem::copy_options::overwrite_existing, ec);
                Log::Error("Store " + file_.string() + " holds " + value.dump() + " under \"" + key
                    + "\", which is not a stored text; that entry is skipped"
                    + (copied ? "; the file is kept as " + aside.string() : ""));
            }
        }
    }
    if (problem.empty())
        return;

    // What the user stored is never thrown away: the unreadable file stays beside the new one.
    values_.clear();
    std::filesystem::path aside = file_;
    aside += ".bad";
    std::filesystem::rename(file_, aside, ec);
    Log::Error("Store " + file_.string() + " " + problem
        + (ec ? "; it could not be moved aside: " + ec.message() : "; kept as " + aside.string()));
}

bool PersistentStore::Save()
{
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : values_)
        object[key] = value;
    // Text that is not UTF-8 cannot be written as JSON; its bad bytes are written as U+FFFD
    // rather than losing the whole store.
    std::string text = object.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (auto failure = AtomicFile::Write(file_, text)) {
        Log::Error("Store not saved: " + *failure);
        return false;
    }
    return true;
}

} // namespace norvash
