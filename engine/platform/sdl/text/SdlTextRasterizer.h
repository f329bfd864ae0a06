#pragma once

namespace norvash {

// The desktop text backend: SDL2_ttf (HarfBuzz and FreeType) with fonts found by fontconfig,
// both opened at the first text measured or drawn (TextLibrary).
// Lines are broken at spaces to fit the wrapping width (a word wider than a line is broken
// between characters), each line cut into runs of one font (the family's own, or the fallback
// that has the characters). Its SDL and fontconfig types stay inside the backend, so that
// what installs it compiles without their headers.
class SdlTextRasterizer {
public:
    // Installs this backend as the UI's rasterizer, and the SDL clipboard as its clipboard.
    static void Install();
};

} // namespace norvash
