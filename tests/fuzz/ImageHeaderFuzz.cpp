// The picture header check: it reads only inside the bytes, and the texture decoder (which
// trusts it to refuse large pictures) never makes a picture of another size than it claims.
#include "engine/platform/ImageHeader.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <cstdlib>

using namespace norvash;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    auto header = ReadImageHeader(bytes);
    auto texture = Texture::Decode(bytes);
    if (texture
        && (!header || uint32_t(texture->Width()) != header->width || uint32_t(texture->Height()) != header->height))
        std::abort();
    return 0;
}
