#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace norvash {

// A store of string keys to string values that outlives the run. It is held in memory and
// written on request (Save) to one JSON object of strings, replaced atomically so that no crash
// leaves it half written. A file that cannot be read as such an object is kept aside as
// "<file>.bad", logged at error level, and the store starts empty.
class PersistentStore {
public:
    // The client's store, the file "prefs.json" in the data folder, read at first use.
    static PersistentStore& Instance();
    // Forgets the client's store, so that the next Instance() reads the data folder again.
    static void Close() { instance_.reset(); }

    // Reads the store in file; a missing file is an empty store.
    explicit PersistentStore(std::filesystem::path file);

    bool HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }
    std::optional<std::string> GetString(std::string_view key) const;
    void SetString(std::string_view key, std::string value);
    void DeleteKey(std::string_view key);
    const std::map<std::string, std::string, std::less<>>& Values() const { return values_; }

    // Writes the whole store to its file. False, with the reason logged, when it could not be
    // written; the file then still holds what the last successful Save wrote.
    bool Save();

    const std::filesystem::path& File() const { return file_; }

private:
    void Load();

    std::filesystem::path file_;
    std::map<std::string, std::string, std::less<>> values_;

    static inline std::unique_ptr<PersistentStore> instance_;
};

} // namespace norvash
