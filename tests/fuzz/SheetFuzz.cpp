// Sprite sheets as the asset server sends them: any bytes decode or are refused, never crash.
#include "assets/SpriteData.h"

#include <cstdint>
#include <exception>

using namespace norvash;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        SpriteData sheet({ data, size });
        for (const std::string& name : sheet.GetAnimations()) {
            bool flip = false;
            for (float t : { 0.0f, 0.05f, 1.0f, 1e9f })
                (void)sheet.GetSprite(sheet.GetAnimation(name), t, flip);
        }
    } catch (const std::exception&) { }
    return 0;
}
