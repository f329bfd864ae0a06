#pragma once

#include "engine/platform/sdl/text/TextLibrary.h"

#include <array>
#include <cstdint>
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
    // The characters the file has, to skip opening files in vain (each holder of a FontFile
    // holds a reference of its own: see FontLibrary).
    FcCharSet* charset = nullptr;
};

class FontChain {
public:
    // The files' charsets and the fonts opened are handled through api, the table they came from.
    FontChain(const TextApi& api, std::vector<FontFile> files, int pixelSize);
    ~FontChain();
    FontChain(const FontChain&) = delete;
    FontChain& operator=(const FontChain&) = delete;

    // The primary font (null when no font opens at all).
    TTF_Font* Primary();
    // The first font of the chain that has the code point (the primary when none has it).
    TTF_Font* FontFor(char32_t codePoint);

private:
    TTF_Font* Open(size_t index);
    const TextApi& api_;
    std::vector<FontFile> files_;
    std::vector<TTF_Font*> fonts_;
    std::vector<bool> tried_;
    int pixelSize_;
    // The font chosen for each code point asked for: below 128 in a table (most text), the
    // rest in a map that is emptied when it grows past a few thousand (a text of every
    // character there is would otherwise keep a node for each).
    std::array<TTF_Font*, 128> ascii_ {};
    std::array<bool, 128> asciiChosen_ {};
    std::map<char32_t, TTF_Font*> chosen_;
};

// Finds font files with fontconfig and keeps one chain per family and size. Family names and
// sizes come from the game server, so both are kept only for the most recently used few: past
// kMaxChains chains (or kMaxFamilies families' file lists) the least recently used is closed,
// and made again when it is next asked for.
class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Whether fonts can be found. SDL2_ttf and fontconfig are opened and started at the first
    // call: loading them and reading fontconfig's whole configuration take some milliseconds
    // that the client's first frame, which shows no text, should not wait for. False, and texts
    // draw nothing, when either library cannot be opened (TextLibrary logs why).
    bool Ready();
    // The functions of SDL2_ttf and fontconfig; only once Ready() has said true.
    const TextApi& Api() const { return *api_; }
    // Finding a chain already made allocates nothing: texts ask for theirs every frame. The
    // chain stays valid until the next call.
    FontChain& Chain(std::string_view family, int pixelSize);

    static constexpr size_t kMaxChains = 48;
    static constexpr size_t kMaxFamilies = 16;
    size_t ChainCount() const { return chains_.size(); }
    size_t FamilyCount() const { return files_.size(); }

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
    const TextApi* api_ = nullptr;
    bool ttfReady_ = false;
    bool started_ = false;
    bool ready_ = false;
    static inline int fontconfigUsers_ = 0;
    // Uses are numbered; the smallest number is the least recently used.
    uint64_t uses_ = 0;
    struct Files {
        std::vector<FontFile> files;
        uint64_t used = 0;
    };
    struct Held {
        std::unique_ptr<FontChain> chain;
        uint64_t used = 0;
    };
    std::map<std::string, Files> files_;
    std::map<std::pair<std::string, int>, Held, ChainKeyLess> chains_;
};

} // namespace norvash
