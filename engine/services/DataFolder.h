#pragma once

#include <filesystem>
#include <optional>

namespace norvash {

// The folder where the client keeps what must outlive a run: the persistent store and the
// device identifier. It is the folder given on the command line, else $XDG_CONFIG_HOME/norvash,
// else ~/.config/norvash. Nothing is created until something is written there.
class DataFolder {
public:
    static std::filesystem::path Path();
    // The folder given on the command line; none goes back to the usual places.
    static void Set(std::optional<std::filesystem::path> folder) { override_ = std::move(folder); }

private:
    static inline std::optional<std::filesystem::path> override_;
};

} // namespace norvash
