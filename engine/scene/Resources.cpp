/*
 * Turns resource paths given without an ending into files under one root folder, and reads them as
 * raw bytes or as template prototypes. Both kinds of read go through Locate, which checks the path
 * before joining it to the root. The prototypes are owned by a cache keyed by path, so a template
 * is parsed once until the cache is cleared.
 */
#include "engine/scene/Resources.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/TemplateReader.h"

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace norvash {

namespace {

std::filesystem::path& RootPath()
{
    static std::filesystem::path root = "resources";
    return root;
}

std::map<std::string, std::unique_ptr<SceneObject>, std::less<>>& TemplateCache()
{
    static std::map<std::string, std::unique_ptr<SceneObject>, std::less<>> cache;
    return cache;
}

bool SafeRelative(std::string_view path)
{
    if (path.empty())
        return false;
    std::filesystem::path p { std::string(path) };
    // Joining an absolute path to the root would replace the root, and a name such as "C:x" has a
    // root name without being absolute, so both are tested.
    if (p.is_absolute() || p.has_root_name())
        return false;
    // Any ".." part refuses the path, even in "Flat/../Loading", which would end up inside the
    // root again.
    for (const auto& part : p)
        if (part == "..")
            return false;
    return true;
}

std::optional<std::string> ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

void Resources::SetRoot(std::filesystem::path root)
{
    RootPath() = std::move(root);
    // Cached prototypes, and cached misses, belong to the old root.
    ClearCache();
}

const std::filesystem::path& Resources::Root()
{
    return RootPath();
}

std::optional<std::filesystem::path> Resources::FindInstalled(const char* argv0)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec) {
        if (!argv0)
            return std::nullopt;
        exe = fs::absolute(argv0, ec);
        if (ec)
            return std::nullopt;
    }
    fs::path dir = exe.parent_path();
    // The first match wins. For build/client/app the first candidate is build/resources; for
    // build/tools/x/app the last one is.
    for (const fs::path& candidate : { dir.parent_path() / "resources", dir / "resources",
             dir.parent_path() / "share" / "norvash" / "resources", dir.parent_path().parent_path() / "resources" })
        if (fs::is_directory(candidate / "Flat", ec) || fs::exists(candidate / "Loading.spr", ec))
            return candidate;
    return std::nullopt;
}

std::optional<std::filesystem::path> Resources::Locate(
    std::string_view path, std::initializer_list<std::string_view> endings)
{
    if (!SafeRelative(path))
        return std::nullopt;
    for (std::string_view ending : endings) {
        // The ending is appended, not substituted, so a dot in the name survives: "v1.2" with
        // ".json" gives "v1.2.json".
        std::filesystem::path file = RootPath() / (std::string(path) + std::string(ending));
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec))
            return file;
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> Resources::ReadBytes(
    std::string_view path, std::initializer_list<std::string_view> endings)
{
    auto file = Locate(path, endings);
    if (!file)
        return std::nullopt;
    auto text = ReadAll(*file);
    if (!text)
        return std::nullopt;
    return std::vector<uint8_t>(text->begin(), text->end());
}

const SceneObject* Resources::LoadTemplate(std::string_view path)
{
    auto& cache = TemplateCache();
    if (auto it = cache.find(path); it != cache.end())
        return it->second.get();
    auto file = Locate(path, { ".json" });
    std::unique_ptr<SceneObject> prototype;
    if (file) {
        auto text = ReadAll(*file);
        if (text)
            prototype = TemplateReader::Read(*text, std::string(path) + ".json");
    }
    const SceneObject* result = prototype.get();
    // A missing template is kept as null, so later calls skip the disk until ClearCache. An
    // exception from the reader leaves before this line, so the next call tries again.
    cache.emplace(std::string(path), std::move(prototype));
    return result;
}

// Destroys the prototypes: pointers that LoadTemplate returned dangle afterwards.
void Resources::ClearCache()
{
    TemplateCache().clear();
}

} // namespace norvash
