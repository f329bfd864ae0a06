#pragma once

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvash {

// The fonts of one family at one pixel size: the family's best match first, then, opened only
// when a character needs one, the fonts fontconfig ranks next for that family, so that any
// character some installed font has can be shown.
struct FontFile {
    std::string path;
    // The characters the file has (owned by the library), to skip opening files in vain.
    FcCharSet* charset = nullptr;
};

class FontChain {
public:
    FontChain(std::vector<FontFile> files, int pixelSize);
    ~FontChain();
    FontChain(const FontChain&) = delete;
    FontChain& operator=(const FontChain&) = delete;

    // The primary font (null when no font opens at all).
    TTF_Font* Primary();
    // The first font of the chain that has the code point (the primary when none has it).
    TTF_Font* FontFor(char32_t codePoint);

private:
    TTF_Font* Open(size_t index);
    std::vector<FontFile> files_;
    std::vector<TTF_Font*> fonts_;
    std::vector<bool> tried_;
    int pixelSize_;
    std::map<char32_t, TTF_Font*> chosen_;
};

// Finds font files with fontconfig and keeps one chain per family and size.
class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Whether fonts can be found. fontconfig starts at the first call: reading its whole
    // configuration takes some milliseconds that the client's first frame, which shows no
    // text, should not wait for.
    bool Ready();
    // Finding a chain already made allocates nothing: texts ask for theirs every frame.
    FontChain& Chain(std::string_view family, int pixelSize);

private:
    // Orders (family, size) keys and compares them with string-view keys without copying.
    struct ChainKeyLess {
        using is_transparent = void;
        template <typename A, typename B> bool operator()(const A& a, const B& b) const
        {
            return std::pair<std::string_view, int>(a.first, a.second)
                < std::pair<std::string_view, int>(b.first, b.second);
        }
    };

    const std::vector<FontFile>& FilesFor(const std::string& family);
    bool ttfReady_ = false;
    bool started_ = false;
    bool ready_ = false;
    std::map<std::string, std::vector<FontFile>> files_;
    std::map<std::pair<std::string, int>, std::unique_ptr<FontChain>, ChainKeyLess> chains_;
};

} // namespace norvash
