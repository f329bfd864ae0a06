// The picture header check: it reads only inside the bytes, and the texture decoder (which
// trusts it to refuse large pictures) never makes a picture of another size than it claims.
#include "engine/platform/ImageHeader.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <cstdlib>

using namespace norvash;

// SDL sets up its per-thread error state on the first error of a thread and keeps it for the
// thread's life; a JPEG with an unsupported frame makes that first error here, so that no input
// is blamed for the allocation.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const uint8_t unsupported[] = { 0xff, 0xd8, 0xff, 0xc9, 0, 11, 8, 0, 1, 0, 1, 1, 1, 0x11, 0 };
    (void)Texture::Decode(unsupported);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    auto header = ReadImageHeader(bytes);
    auto texture = Texture::Decode(bytes);
    if (texture && (!header || uint32_t(texture->Width()) != header->width || uint32_t(texture->Height()) != header->height))
        std::abort();
    return 0;
}
