#include "engine/platform/sdl/text/TextLibrary.h"

#include "engine/core/Log.h"
#include "engine/core/SharedLibrary.h"

#include <atomic>
#include <mutex>

namespace norvash {

namespace {

// Never freed: a table handed out stays valid however late in the process it is used.
struct State {
    std::mutex mutex;
    std::vector<std::string> ttfNames = TextLibrary::DefaultTtfNames();
    std::vector<std::string> fontconfigNames = TextLibrary::DefaultFontconfigNames();
    std::atomic<const TextApi*> api { nullptr };
    bool failed = false;
    std::string error;
    // The last reason logged, so that each text that fails for it does not log it again.
    std::string logged;
    std::vector<const TextApi*> tables;
};

State& TheState()
{
    static State* state = new State;
    return *state;
}

const TextApi* Load(const State& s, std::string& error)
{
    SharedLibrary ttf = SharedLibrary::Open(s.ttfNames);
    if (!ttf.IsOpen()) {
        error = "SDL2_ttf could not be loaded: " + ttf.Error();
        return nullptr;
    }
    SharedLibrary fc = SharedLibrary::Open(s.fontconfigNames);
    if (!fc.IsOpen()) {
        error = "fontconfig could not be loaded: " + fc.Error();
        return nullptr;
    }
    auto* api = new TextApi {};
    ttf.Bind(api->init, "TTF_Init");
    ttf.Bind(api->quit, "TTF_Quit");
    ttf.Bind(api->openFont, "TTF_OpenFont");
    ttf.Bind(api->closeFont, "TTF_CloseFont");
    ttf.Bind(api->glyphIsProvided32, "TTF_GlyphIsProvided32");
    ttf.Bind(api->setFontDirection, "TTF_SetFontDirection");
    ttf.Bind(api->setFontScriptName, "TTF_SetFontScriptName");
    ttf.Bind(api->sizeUtf8, "TTF_SizeUTF8");
    ttf.Bind(api->renderUtf8Blended, "TTF_RenderUTF8_Blended");
    ttf.Bind(api->fontLineSkip, "TTF_FontLineSkip");
    ttf.Bind(api->fontAscent, "TTF_FontAscent");
    fc.Bind(api->fcInit, "FcInit");
    fc.Bind(api->fcFini, "FcFini");
    fc.Bind(api->charSetCopy, "FcCharSetCopy");
    fc.Bind(api->charSetDestroy, "FcCharSetDestroy");
    fc.Bind(api->charSetHasChar, "FcCharSetHasChar");
    fc.Bind(api->nameParse, "FcNameParse");
    fc.Bind(api->configSubstitute, "FcConfigSubstitute");
    fc.Bind(api->defaultSubstitute, "FcDefaultSubstitute");
    fc.Bind(api->fontSort, "FcFontSort");
    fc.Bind(api->patternGetString, "FcPatternGetString");
    fc.Bind(api->patternGetCharSet, "FcPatternGetCharSet");
    fc.Bind(api->fontSetDestroy, "FcFontSetDestroy");
    fc.Bind(api->patternDestroy, "FcPatternDestroy");
    if (!ttf.Error().empty() || !fc.Error().empty()) {
        error = !ttf.Error().empty() ? "SDL2_ttf could not be used: " + ttf.Error()
                                     : "fontconfig could not be used: " + fc.Error();
        delete api;
        return nullptr;
    }
    return api;
}

} // namespace

std::vector<std::string> TextLibrary::DefaultTtfNames()
{
    return { NORVASH_LIBSDL2_TTF };
}

std::vector<std::string> TextLibrary::DefaultFontconfigNames()
{
    return { NORVASH_LIBFONTCONFIG };
}

const TextApi* TextLibrary::Get(std::string* error)
{
    State& s = TheState();
    if (const TextApi* api = s.api.load(std::memory_order_acquire))
        return api;
    std::lock_guard lock(s.mutex);
    if (const TextApi* api = s.api.load(std::memory_order_relaxed))
        return api;
    if (!s.failed) {
        const TextApi* api = Load(s, s.error);
        if (api) {
            s.tables.push_back(api);
            s.api.store(api, std::memory_order_release);
            return api;
        }
        s.failed = true;
        if (s.error != s.logged) {
            s.logged = s.error;
            Log::Error("Text unavailable: " + s.error);
        }
    }
    if (error)
        *error = s.error;
    return nullptr;
}

void TextLibrary::SetNames(std::vector<std::string> ttfNames, std::vector<std::string> fontconfigNames)
{
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    s.ttfNames = std::move(ttfNames);
    s.fontconfigNames = std::move(fontconfigNames);
    s.api.store(nullptr, std::memory_order_release);
    s.failed = false;
    s.error.clear();
    s.logged.clear();
}

} // namespace norvash
