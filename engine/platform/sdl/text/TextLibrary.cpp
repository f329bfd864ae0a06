/*
 * Fills one table of function pointers from two libraries opened at run time, and shares it with
 * the whole process. Get and SetNames both go through a single OnDemandLibrary, which holds a
 * loader made from two lists of names. Running that loader opens SDL2_ttf, then fontconfig, and
 * looks up each function by name. The result is a complete table or null with a reason, so callers
 * need not test single pointers.
 */
#include "engine/platform/sdl/text/TextLibrary.h"

#include "engine/core/SharedLibrary.h"

namespace norvash {

namespace {

const TextApi* Load(
    const std::vector<std::string>& ttfNames, const std::vector<std::string>& fontconfigNames, std::string& error)
{
    SharedLibrary ttf = SharedLibrary::Open(ttfNames);
    if (!ttf.IsOpen()) {
        error = "SDL2_ttf could not be loaded: " + ttf.Error();
        return nullptr;
    }
    SharedLibrary fc = SharedLibrary::Open(fontconfigNames);
    if (!fc.IsOpen()) {
        error = "fontconfig could not be loaded: " + fc.Error();
        return nullptr;
    }
    auto* api = new TextApi {};
    // The member's type comes from the library's header, but nothing ties it to the string: the
    // name of another existing function would compile and then be called with the wrong signature.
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
    // Lookups are judged together here, so one missing function in either library discards the
    // whole table. If both have errors, only SDL2_ttf's is reported.
    if (!ttf.Error().empty() || !fc.Error().empty()) {
        error = !ttf.Error().empty() ? "SDL2_ttf could not be used: " + ttf.Error()
                                     : "fontconfig could not be used: " + fc.Error();
        delete api;
        return nullptr;
    }
    return api;
}

OnDemandLibrary<TextApi>::Loader LoaderOf(std::vector<std::string> ttfNames, std::vector<std::string> fontconfigNames)
{
    // The closure owns the names because it can run long after LoaderOf has returned.
    return [ttf = std::move(ttfNames), fc = std::move(fontconfigNames)](
               std::string& error) { return Load(ttf, fc, error); };
}

// Never freed: see OnDemandLibrary.
OnDemandLibrary<TextApi>& TheLibrary()
{
    // The language runs this initialization once, even when several threads arrive first together.
    static auto* library = new OnDemandLibrary<TextApi>(
        LoaderOf(TextLibrary::DefaultTtfNames(), TextLibrary::DefaultFontconfigNames()), "Text unavailable: ");
    return *library;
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
    return TheLibrary().Get(error);
}

void TextLibrary::SetNames(std::vector<std::string> ttfNames, std::vector<std::string> fontconfigNames)
{
    // If this is the first use, TheLibrary is built with the default names, then given these.
    TheLibrary().Reset(LoaderOf(std::move(ttfNames), std::move(fontconfigNames)));
}

} // namespace norvash
