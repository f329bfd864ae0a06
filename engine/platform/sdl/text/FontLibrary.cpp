#include "engine/platform/sdl/text/FontLibrary.h"

#include "engine/core/Log.h"

namespace norvash {

FontChain::FontChain(std::vector<FontFile> files, int pixelSize)
    : files_(std::move(files))
    , fonts_(files_.size(), nullptr)
    , tried_(files_.size(), false)
    , pixelSize_(pixelSize)
{ }

FontChain::~FontChain()
{
    for (TTF_Font* f : fonts_)
        if (f)
            TTF_CloseFont(f);
}

TTF_Font* FontChain::Open(size_t index)
{
    if (!tried_[index]) {
        tried_[index] = true;
        fonts_[index] = TTF_OpenFont(files_[index].path.c_str(), pixelSize_);
        if (!fonts_[index])
            Log::Error("Font not opened " + files_[index].path + " " + TTF_GetError());
    }
    return fonts_[index];
}

TTF_Font* FontChain::Primary()
{
    for (size_t i = 0; i < files_.size(); ++i)
        if (TTF_Font* f = Open(i))
            return f;
    return nullptr;
}

TTF_Font* FontChain::FontFor(char32_t codePoint)
{
    if (auto it = chosen_.find(codePoint); it != chosen_.end())
        return it->second;
    TTF_Font* found = nullptr;
    for (size_t i = 0; i < files_.size() && !found; ++i) {
        if (files_[i].charset && !FcCharSetHasChar(files_[i].charset, static_cast<FcChar32>(codePoint)))
            continue;
        if (TTF_Font* f = Open(i); f && TTF_GlyphIsProvided32(f, static_cast<Uint32>(codePoint)))
            found = f;
    }
    if (!found)
        found = Primary();
    chosen_[codePoint] = found;
    return found;
}

FontLibrary::FontLibrary()
{
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        Log::Error(std::string("TTF_Init failed ") + TTF_GetError());
        return;
    }
    ttfReady_ = true;
}

bool FontLibrary::Ready()
{
    if (!started_) {
        started_ = true;
        ready_ = ttfReady_ && FcInit() == FcTrue;
    }
    return ready_;
}

FontLibrary::~FontLibrary()
{
    chains_.clear();
    for (auto& [family, files] : files_)
        for (FontFile& f : files)
            if (f.charset)
                FcCharSetDestroy(f.charset);
    if (TTF_WasInit() > 0)
        TTF_Quit();
    if (ready_)
        FcFini();
}

const std::vector<FontFile>& FontLibrary::FilesFor(const std::string& family)
{
    if (auto it = files_.find(family); it != files_.end())
        return it->second;
    std::vector<FontFile> files;
    // The family is a fontconfig name ("sans-serif", "DejaVu Sans:bold"); fontconfig ranks every
    // installed font for it, and the ranking is the fallback order.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (pattern) {
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* file = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file) {
                    std::string path(reinterpret_cast<const char*>(file));
                    // Scalable outline fonts only; TTF cannot use bitmap-only or Type 1 files.
                    if (!path.ends_with(".ttf") && !path.ends_with(".otf") && !path.ends_with(".ttc"))
                        continue;
                    FcCharSet* charset = nullptr;
                    if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch && charset)
                        charset = FcCharSetCopy(charset);
                    else
                        charset = nullptr;
                    files.push_back({ path, charset });
                }
            }
            FcFontSetDestroy(set);
        }
        FcPatternDestroy(pattern);
    }
    if (files.empty())
        Log::Error("No font found for " + family);
    return files_[family] = std::move(files);
}

FontChain& FontLibrary::Chain(std::string_view family, int pixelSize)
{
    auto it = chains_.find(std::pair(family, pixelSize));
    if (it == chains_.end()) {
        std::string name(family);
        auto chain = std::make_unique<FontChain>(FilesFor(name), pixelSize);
        it = chains_.emplace(std::pair(std::move(name), pixelSize), std::move(chain)).first;
    }
    return *it->second;
}

} // namespace norvash
