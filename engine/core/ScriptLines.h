#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace norvash {

// The lines of a script text one command or event a line, as the client's script readers take
// them: numbered from 1, each ending at "\n" with a "\r" before it (a file written on Windows)
// left out, and a last line without "\n" counted. Lines of nothing but blanks (spaces and
// tabs) and lines whose first character is # are passed over, with their numbers counted.
class ScriptLines {
public:
    explicit ScriptLines(std::string_view text)
        : rest_(text)
    { }

    // The next line that holds something into line; false once the text is used up.
    bool Next(std::string_view& line);
    // The number of the line Next gave last, from 1.
    int Number() const { return number_; }
    // "NAME:LINE: message" for the line Next gave last: how a script's error names its place.
    std::string Error(std::string_view name, std::string_view message) const;

    // The whole of a script file as it stands, or nothing with error set to "PATH: cannot be
    // read".
    static std::optional<std::string> Read(const std::filesystem::path& path, std::string& error);

private:
    std::string_view rest_;
    int number_ = 0;
};

} // namespace norvash
