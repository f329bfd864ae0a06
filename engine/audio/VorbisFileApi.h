#pragma once

// The libvorbisfile functions the Ogg Vorbis decoder calls, taken from the library at run time
// (AudioCodecs). Only the library's header is included, for its types and constants.
#include <vorbis/vorbisfile.h>

namespace norvash {

struct VorbisFileApi {
    decltype(&::ov_open_callbacks) open_callbacks = nullptr;
    decltype(&::ov_info) info = nullptr;
    decltype(&::ov_read_float) read_float = nullptr;
    decltype(&::ov_clear) clear = nullptr;
};

} // namespace norvash
