#pragma once

#include <string>
#include <vector>

namespace norvash {

struct VorbisFileApi;
struct Mpg123Api;

// The sound decoders, libvorbisfile (with libvorbis and libogg) and libmpg123, opened at run time
// rather than linked: the first frame plays no sound, so the loader need not load and relocate
// them before it. Each is opened at the first clip of its kind decoded.
//
// Thread-safe: clips decode on the frame thread and on the decode workers alike; the first to
// ask opens the library, the others wait for it.
class AudioCodecs {
public:
    // The library's functions, opening it first if need be. Null when it cannot be opened;
    // *error then says why. A failure is logged once ("Ogg Vorbis decoder unavailable: …",
    // "MP3 decoder unavailable: …") and not tried again until the names are set.
    static const VorbisFileApi* VorbisFile(std::string* error = nullptr);
    static const Mpg123Api* Mpg123(std::string* error = nullptr);
    // Whether anything in this process has asked for either library yet, whatever came of it.
    static bool Used();

    // The names each loader tries, first found first (a file name or a path). The next use opens
    // again with them; what was opened stays open, and tables already handed out stay valid.
    // The defaults are the libraries this client was built against.
    static void SetVorbisFileNames(std::vector<std::string> names);
    static void SetMpg123Names(std::vector<std::string> names);
    static std::vector<std::string> DefaultVorbisFileNames();
    static std::vector<std::string> DefaultMpg123Names();
};

} // namespace norvash
