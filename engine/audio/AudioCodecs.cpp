/*
 * Opens the two sound decoder libraries at run time and hands out tables of their functions. A
 * request marks the process as having used a decoder, then goes to that library's on-demand
 * holder, which is built on first use with a loader for the default names. The loader opens a
 * library, binds each function into a fresh table and returns it, or returns null with the reason
 * in the error string. Setting new names gives the holder another loader.
 */
#include "engine/audio/AudioCodecs.h"

#include "engine/audio/Mpg123Api.h"
#include "engine/audio/VorbisFileApi.h"
#include "engine/core/SharedLibrary.h"

#include <atomic>

// The symbol a header's name for a function stands for, after the header's own renaming.
#define NORVASH_SYMBOL(function) NORVASH_SYMBOL_TEXT(function)
// The # operator does not expand its operand, so the outer macro passes the name through once
// more; stringizing there directly would give the name as written, not the renamed symbol.
#define NORVASH_SYMBOL_TEXT(function) #function

namespace norvash {

namespace {

// A flag that guards no other data, so relaxed ordering is enough.
std::atomic<bool> used { false };

const VorbisFileApi* LoadVorbisFile(const std::vector<std::string>& names, std::string& error)
{
    SharedLibrary library = SharedLibrary::Open(names);
    if (!library.IsOpen()) {
        error = "libvorbisfile could not be loaded: " + library.Error();
        return nullptr;
    }
    auto* api = new VorbisFileApi {};
    library.Bind(api->open_callbacks, NORVASH_SYMBOL(ov_open_callbacks));
    library.Bind(api->info, NORVASH_SYMBOL(ov_info));
    library.Bind(api->read_float, NORVASH_SYMBOL(ov_read_float));
    library.Bind(api->clear, NORVASH_SYMBOL(ov_clear));
    // One check covers all the binds above: a table is handed out complete or not at all.
    if (!library.Error().empty()) {
        error = "libvorbisfile could not be used: " + library.Error();
        delete api;
        return nullptr;
    }
    return api;
}

const Mpg123Api* LoadMpg123(const std::vector<std::string>& names, std::string& error)
{
    SharedLibrary library = SharedLibrary::Open(names);
    if (!library.IsOpen()) {
        error = "libmpg123 could not be loaded: " + library.Error();
        return nullptr;
    }
    auto* api = new Mpg123Api {};
    // Kept out of the table because it is called only here; decltype does not evaluate its
    // operand, so this creates no link-time reference to the function.
    decltype(&::mpg123_init) init = nullptr;
    library.Bind(init, NORVASH_SYMBOL(mpg123_init));
    library.Bind(api->new_handle, NORVASH_SYMBOL(mpg123_new));
    library.Bind(api->delete_handle, NORVASH_SYMBOL(mpg123_delete));
    library.Bind(api->param, NORVASH_SYMBOL(mpg123_param));
    library.Bind(api->format_none, NORVASH_SYMBOL(mpg123_format_none));
    library.Bind(api->format, NORVASH_SYMBOL(mpg123_format));
    library.Bind(api->rates, NORVASH_SYMBOL(mpg123_rates));
    library.Bind(api->open_feed, NORVASH_SYMBOL(mpg123_open_feed));
    library.Bind(api->feed, NORVASH_SYMBOL(mpg123_feed));
    library.Bind(api->read, NORVASH_SYMBOL(mpg123_read));
    library.Bind(api->getformat, NORVASH_SYMBOL(mpg123_getformat));
    library.Bind(api->set_filesize, NORVASH_SYMBOL(mpg123_set_filesize));
    library.Bind(api->strerror, NORVASH_SYMBOL(mpg123_strerror));
    library.Bind(api->plain_strerror, NORVASH_SYMBOL(mpg123_plain_strerror));
    // Must come before init() is called, since a failed bind could leave that pointer null.
    if (!library.Error().empty()) {
        error = "libmpg123 could not be used: " + library.Error();
        delete api;
        return nullptr;
    }
    // Needed by older libraries and harmless on newer ones; once, before the first handle.
    if (int code = init(); code != MPG123_OK) {
        // The text is fetched through the table, so it has to be built before the table is
        // deleted; plain_strerror needs no handle, and none exists yet.
        error = std::string("libmpg123 did not start: ") + api->plain_strerror(code);
        delete api;
        return nullptr;
    }
    return api;
}

// The loader owns its copy of the names and passes them by const reference, so it can run more
// than once.
template <class Api>
typename OnDemandLibrary<Api>::Loader LoaderOf(
    const Api* (*load)(const std::vector<std::string>&, std::string&), std::vector<std::string> names)
{
    return [load, names = std::move(names)](std::string& error) { return load(names, error); };
}

// Never freed: see OnDemandLibrary.
OnDemandLibrary<VorbisFileApi>& TheVorbisFile()
{
    static auto* library = new OnDemandLibrary<VorbisFileApi>(
        LoaderOf(LoadVorbisFile, AudioCodecs::DefaultVorbisFileNames()), "Ogg Vorbis decoder unavailable: ");
    return *library;
}

OnDemandLibrary<Mpg123Api>& TheMpg123()
{
    static auto* library = new OnDemandLibrary<Mpg123Api>(
        LoaderOf(LoadMpg123, AudioCodecs::DefaultMpg123Names()), "MP3 decoder unavailable: ");
    return *library;
}

} // namespace

std::vector<std::string> AudioCodecs::DefaultVorbisFileNames()
{
    return { NORVASH_LIBVORBISFILE };
}

std::vector<std::string> AudioCodecs::DefaultMpg123Names()
{
    return { NORVASH_LIBMPG123 };
}

const VorbisFileApi* AudioCodecs::VorbisFile(std::string* error)
{
    // Set before the attempt, so a library that fails to open still counts as asked for.
    used.store(true, std::memory_order_relaxed);
    return TheVorbisFile().Get(error);
}

const Mpg123Api* AudioCodecs::Mpg123(std::string* error)
{
    used.store(true, std::memory_order_relaxed);
    return TheMpg123().Get(error);
}

bool AudioCodecs::Used()
{
    return used.load(std::memory_order_relaxed);
}

void AudioCodecs::SetVorbisFileNames(std::vector<std::string> names)
{
    // Leaves the used flag alone: choosing names is not a request for the decoder.
    TheVorbisFile().Reset(LoaderOf(LoadVorbisFile, std::move(names)));
}

void AudioCodecs::SetMpg123Names(std::vector<std::string> names)
{
    TheMpg123().Reset(LoaderOf(LoadMpg123, std::move(names)));
}

} // namespace norvash
