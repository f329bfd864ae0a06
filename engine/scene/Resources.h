#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace norvash {

class SceneObject;

// The built-in resources: data files under one folder (resources/ in the source tree,
// installed next to the binary), found by a path without its ending ("Loading", "Flat/Button").
// Paths are relative to that folder and can never leave it: an absolute path or one with a
// ".." part finds nothing, since parts of a path may come from the game server.
class Resources {
public:
    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& Root();
    // The built-in resources of the running program, found from its binary (argv0 when the
    // system cannot name it): the folder the build puts at the top of the build tree, one
    // level above the client and two above a tool, else one installed beside the binary or
    // under share/norvash. Only a folder that holds built-in resources counts.
    static std::optional<std::filesystem::path> FindInstalled(const char* argv0);

    // The file for path with the first of the endings that exists ("" tries the path as it is).
    static std::optional<std::filesystem::path> Locate(
        std::string_view path, std::initializer_list<std::string_view> endings);
    // The bytes of a resource: the file for path with the first of the endings that exists (by
    // default those of a data resource: ".spr", ".bytes", or the path as it is).
    static std::optional<std::vector<uint8_t>> ReadBytes(
        std::string_view path, std::initializer_list<std::string_view> endings = { ".spr", ".bytes", "" });
    // The template prototype at path (path + ".json"), read once and kept; null when there is
    // no such template. A template that exists but cannot be built throws TemplateError.
    static const SceneObject* LoadTemplate(std::string_view path);
    static void ClearCache();
};

} // namespace norvash
