#pragma once

// The libmpg123 functions the MP3 decoder calls, taken from the library at run time
// (AudioCodecs). Only the library's header is included, for its types and constants; where it
// renames a function for the file offset size (mpg123_set_filesize_64), the renamed one is used.
#include <mpg123.h>

namespace norvash {

struct Mpg123Api {
    decltype(&::mpg123_new) new_handle = nullptr;
    decltype(&::mpg123_delete) delete_handle = nullptr;
    decltype(&::mpg123_param) param = nullptr;
    decltype(&::mpg123_format_none) format_none = nullptr;
    decltype(&::mpg123_format) format = nullptr;
    decltype(&::mpg123_rates) rates = nullptr;
    decltype(&::mpg123_open_feed) open_feed = nullptr;
    decltype(&::mpg123_feed) feed = nullptr;
    decltype(&::mpg123_read) read = nullptr;
    decltype(&::mpg123_getformat) getformat = nullptr;
    decltype(&::mpg123_set_filesize) set_filesize = nullptr;
    decltype(&::mpg123_strerror) strerror = nullptr;
    decltype(&::mpg123_plain_strerror) plain_strerror = nullptr;
};

} // namespace norvash
