// The stored settings file, whatever a crash or another program left in it: it is read or put
// aside, never a crash, and what is read saves and reads back the same.
#include "engine/core/Log.h"
#include "engine/services/PersistentStore.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace norvash;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / ("norvash-fuzz-settings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        return f;
    }();
    const auto file = folder / "prefs.json";
    std::filesystem::remove(folder / "prefs.json.bad");
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), long(size));
    PersistentStore store(file);
    auto values = store.Values();
    if (store.Save()) {
        PersistentStore again(file);
        if (again.Values() != values)
            std::abort();
    }
    return 0;
}
