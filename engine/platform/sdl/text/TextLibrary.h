#pragma once

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

namespace norvash {

// The SDL2_ttf and fontconfig functions the text backend calls, from the libraries opened at
// run time.
struct TextApi {
    decltype(&TTF_Init) init = nullptr;
    decltype(&TTF_Quit) quit = nullptr;
    decltype(&TTF_OpenFont) openFont = nullptr;
    decltype(&TTF_CloseFont) closeFont = nullptr;
    decltype(&TTF_GlyphIsProvided32) glyphIsProvided32 = nullptr;
    decltype(&TTF_SetFontDirection) setFontDirection = nullptr;
    decltype(&TTF_SetFontScriptName) setFontScriptName = nullptr;
    decltype(&TTF_SizeUTF8) sizeUtf8 = nullptr;
    decltype(&TTF_RenderUTF8_Blended) renderUtf8Blended = nullptr;
    decltype(&TTF_FontLineSkip) fontLineSkip = nullptr;
    decltype(&TTF_FontAscent) fontAscent = nullptr;

    decltype(&FcInit) fcInit = nullptr;
    decltype(&FcFini) fcFini = nullptr;
    decltype(&FcCharSetCopy) charSetCopy = nullptr;
    decltype(&FcCharSetDestroy) charSetDestroy = nullptr;
    decltype(&FcCharSetHasChar) charSetHasChar = nullptr;
    decltype(&FcNameParse) nameParse = nullptr;
    decltype(&FcConfigSubstitute) configSubstitute = nullptr;
    decltype(&FcDefaultSubstitute) defaultSubstitute = nullptr;
    decltype(&FcFontSort) fontSort = nullptr;
    decltype(&FcPatternGetString) patternGetString = nullptr;
    decltype(&FcPatternGetCharSet) patternGetCharSet = nullptr;
    decltype(&FcFontSetDestroy) fontSetDestroy = nullptr;
    decltype(&FcPatternDestroy) patternDestroy = nullptr;
};

// SDL2_ttf and fontconfig, opened at run time rather than linked: with FreeType, HarfBuzz,
// graphite2, GLib, PCRE2 and Brotli they are nine shared objects that the first frame, which
// shows no text, does not need. They are opened at the first text measured or drawn.
//
// Thread-safe: one load, callers that come meanwhile wait for it.
class TextLibrary {
public:
    // The functions, opening the libraries first if need be. Null when either cannot be opened;
    // *error then says why. Each reason is logged once ("Text unavailable: …"), and a failed
    // open is not tried again until SetNames.
    static const TextApi* Get(std::string* error = nullptr);

    // The names the loader tries for each library, first found first (a file name or a path).
    // The next Get opens again with them; what was opened stays open, and tables already
    // handed out stay valid. The defaults are the libraries this client was built against.
    static void SetNames(std::vector<std::string> ttfNames, std::vector<std::string> fontconfigNames);
    static std::vector<std::string> DefaultTtfNames();
    static std::vector<std::string> DefaultFontconfigNames();
};

} // namespace norvash
