#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace norvash::test {

// A fresh empty folder under the system's temporary folder, named norvash-TAG-XXXXXX by
// mkdtemp so that parallel runs never share one. The caller removes it.
inline std::filesystem::path MakeTempFolder(const std::string& tag)
{
    std::string pattern = (std::filesystem::temp_directory_path() / ("norvash-" + tag + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder for " + tag);
    return pattern;
}

// A MakeTempFolder folder that is removed with everything in it when this object goes, also
// when a failed assertion leaves the test early. Header-only, so that benchmarks can use it
// without linking the test support library.
class TempFolder {
public:
    explicit TempFolder(const std::string& tag = "test")
        : path_(MakeTempFolder(tag))
    { }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    static std::string Read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Write(const std::filesystem::path& file, const std::string& text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }

private:
    std::filesystem::path path_;
};

} // namespace norvash::test
