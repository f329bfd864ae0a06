/*
 * Turns a family name and a pixel size into a font for each character. Ready has to succeed first,
 * because it fetches the function table that the rest calls through. Chain then finds a chain or
 * builds one from the family's ranked file list, and the chain opens fonts as characters need
 * them. Lists and chains are evicted separately, by numbers from one shared use counter.
 */
#include "engine/platform/sdl/text/FontLibrary.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace norvash {

namespace {

void Release(const TextApi& api, std::vector<FontFile>& files)
{
    for (FontFile& f : files)
        if (f.charset)
            api.charSetDestroy(f.charset);
    files.clear();
}

// The least recently used entry of a map of entries with a `used` number.
template <typename Map> typename Map::iterator Oldest(Map& map)
{
    // An empty map would yield end(), which cannot be erased; callers come here only when a map
    // has reached its nonzero limit.
    return std::min_element(
        map.begin(), map.end(), [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
}

} // namespace

FontChain::FontChain(const TextApi& api, std::vector<FontFile> files, int pixelSize)
    : api_(api)
    , files_(std::move(files))
    , fonts_(files_.size(), nullptr)
    , tried_(files_.size(), false)
    , pixelSize_(pixelSize)
{
    // The chain holds its own references, so that it may outlive the family's list.
    for (FontFile& f : files_)
        if (f.charset)
            f.charset = api_.charSetCopy(f.charset);
}

FontChain::~FontChain()
{
    for (TTF_Font* f : fonts_)
        if (f)
            api_.closeFont(f);
    Release(api_, files_);
}

TTF_Font* FontChain::Open(size_t index)
{
    // A failed open is remembered as null, so a bad file is tried and logged once per chain.
    if (!tried_[index]) {
        tried_[index] = true;
        fonts_[index] = api_.openFont(files_[index].path.c_str(), pixelSize_);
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
    // The separate flag is needed because null is also a valid remembered answer, when no font
    // opens at all.
    if (codePoint < ascii_.size() && asciiChosen_[codePoint])
        return ascii_[codePoint];
    if (auto it = chosen_.find(codePoint); it != chosen_.end())
        return it->second;
    TTF_Font* found = nullptr;
    for (size_t i = 0; i < files_.size() && !found; ++i) {
        // A null charset means the coverage is unknown, so the file is not skipped but opened and
        // asked for the glyph.
        if (files_[i].charset && !api_.charSetHasChar(files_[i].charset, static_cast<FcChar32>(codePoint)))
            continue;
        if (TTF_Font* f = Open(i); f && api_.glyphIsProvided32(f, static_cast<Uint32>(codePoint)))
            found = f;
    }
    if (!found)
        found = Primary();
    if (codePoint < ascii_.size()) {
        ascii_[codePoint] = found;
        asciiChosen_[codePoint] = true;
        return found;
    }
    constexpr size_t kMaxChosen = 4096;
    // Only the choices are forgotten: the fonts stay open in fonts_, so pointers already handed
    // out remain valid.
    if (chosen_.size() >= kMaxChosen)
        chosen_.clear();
    chosen_[codePoint] = found;
    return found;
}

FontLibrary::FontLibrary() = default;

bool FontLibrary::Ready()
{
    if (!started_) {
        // Set before the attempt, so a failure is final: later calls return false without trying
        // again.
        started_ = true;
        api_ = TextLibrary::Get();
        if (!api_)
            return false;
        // SDL_ttf counts its initializations: each library quits its own.
        if (api_->init() != 0) {
            Log::Error(std::string("TTF_Init failed ") + TTF_GetError());
            return false;
        }
        // Kept apart from ready_, so that SDL_ttf is still quit when it started but fontconfig did
        // not.
        ttfReady_ = true;
        ready_ = api_->fcInit() == FcTrue;
        if (ready_)
            ++fontconfigUsers_;
    }
    return ready_;
}

FontLibrary::~FontLibrary()
{
    // Chains close their fonts and release charsets through the libraries, so they must go before
    // quit and fcFini; left to member destruction, they would go after both.
    chains_.clear();
    for (auto& [family, files] : files_)
        Release(*api_, files.files);
    if (ttfReady_)
        api_->quit();
    // fontconfig is shared by every library of the process.
    if (ready_ && --fontconfigUsers_ == 0)
        api_->fcFini();
}

const std::vector<FontFile>& FontLibrary::FilesFor(const std::string& family)
{
    if (auto it = files_.find(family); it != files_.end()) {
        it->second.used = ++uses_;
        return it->second.files;
    }
    if (files_.size() >= kMaxFamilies) {
        auto oldest = Oldest(files_);
        Release(*api_, oldest->second.files);
        files_.erase(oldest);
    }
    std::vector<FontFile> files;
    // The family is a fontconfig name ("sans-serif", "DejaVu Sans:bold"); fontconfig ranks every
    // installed font for it, and the ranking is the fallback order.
    FcPattern* pattern = api_->nameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (pattern) {
        // fontconfig requires both substitutions before sorting: they apply the configured rules
        // and fill in missing properties.
        api_->configSubstitute(nullptr, pattern, FcMatchPattern);
        api_->defaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // FcTrue trims the list, leaving out fonts that add no characters to those ranked before
        // them.
        FcFontSet* set = api_->fontSort(nullptr, pattern, FcTrue, nullptr, &result);
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* file = nullptr;
                if (api_->patternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file) {
                    std::string path(reinterpret_cast<const char*>(file));
                    // Scalable outline fonts only; TTF cannot use bitmap-only or Type 1 files.
                    if (!path.ends_with(".ttf") && !path.ends_with(".otf") && !path.ends_with(".ttc"))
                        continue;
                    FcCharSet* charset = nullptr;
                    if (api_->patternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch && charset)
                        charset = api_->charSetCopy(charset);
                    else
                        charset = nullptr;
                    files.push_back({ path, charset });
                }
            }
            api_->fontSetDestroy(set);
        }
        api_->patternDestroy(pattern);
    }
    if (files.empty())
        Log::Error("No font found for " + family);
    // An empty result is stored too, so an unknown family is not searched for again until its
    // entry is evicted.
    Files& kept = files_[family];
    kept = { std::move(files), ++uses_ };
    return kept.files;
}

FontChain& FontLibrary::Chain(std::string_view family, int pixelSize)
{
    auto it = chains_.find(std::pair(family, pixelSize));
    if (it == chains_.end()) {
        if (chains_.size() >= kMaxChains)
            chains_.erase(Oldest(chains_));
        std::string name(family);
        auto chain = std::make_unique<FontChain>(*api_, FilesFor(name), pixelSize);
        it = chains_.emplace(std::pair(std::move(name), pixelSize), Held { std::move(chain), 0 }).first;
    }
    // This refreshes the chain's number but not its family's list. A list may therefore be evicted
    // while its chains are in use, and a new size of that family then searches fontconfig again.
    it->second.used = ++uses_;
    return *it->second.chain;
}

} // namespace norvash
