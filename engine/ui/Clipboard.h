#pragma once

#include <functional>
#include <string>

namespace norvash {

// The system clipboard's text, for pasting into input fields. The platform installs the
// reader; without one (headless) the clipboard holds what SetText put there.
class Clipboard {
public:
    static std::string GetText() { return reader_ ? reader_() : text_; }
    static void SetText(std::string text) { text_ = std::move(text); }
    static void SetReader(std::function<std::string()> reader) { reader_ = std::move(reader); }

private:
    static inline std::string text_;
    static inline std::function<std::string()> reader_;
};

} // namespace norvash
