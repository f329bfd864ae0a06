/*
 * Cuts lines off the front of rest_, a view, so the text must outlive the reader and the lines it
 * gives. Next counts a line before deciding whether to pass over it, which keeps the number in
 * Error true to the file.
 */
#include "engine/core/ScriptLines.h"

#include <fstream>
#include <sstream>

namespace norvash {

bool ScriptLines::Next(std::string_view& line)
{
    while (!rest_.empty()) {
        const size_t cut = rest_.find('\n');
        line = rest_.substr(0, cut);
        // Without a newline the whole rest was the last line; otherwise the newline is removed
        // too.
        rest_.remove_prefix(cut == std::string_view::npos ? rest_.size() : cut + 1);
        ++number_;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Only the first character is tested, so a line with blanks before its # is returned.
        if (line.find_first_not_of(" \t") != std::string_view::npos && line.front() != '#')
            return true;
    }
    return false;
}

std::string ScriptLines::Error(std::string_view name, std::string_view message) const
{
    return std::string(name) + ":" + std::to_string(number_) + ": " + std::string(message);
}

std::optional<std::string> ScriptLines::Read(const std::filesystem::path& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path.string() + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace norvash
