#pragma once

#include <string>
#include <vector>

namespace norvash {

// A platform library opened at run time rather than at the program's start, for libraries the
// first frame does not need (libcurl and its TLS tree, libnotify and GLib's object system):
// the dynamic loader then loads and relocates them only when, and where, they are wanted.
// A library once opened stays open for the life of the process, so the functions taken from
// it never dangle.
class SharedLibrary {
public:
    // Opens the first of names that the loader finds (each a file name the loader searches for,
    // or a path). On failure returns a library that is not open, with the loader's reason.
    static SharedLibrary Open(const std::vector<std::string>& names);

    bool IsOpen() const { return handle_ != nullptr; }
    // Why the library could not be opened, or which functions it lacks; empty when neither.
    const std::string& Error() const { return error_; }

    // Sets fn to the library's function of that name. A missing function leaves fn null and is
    // named in Error(), so that a library of the wrong version is refused as a whole.
    template <class Fn> void Bind(Fn*& fn, const char* name) { fn = reinterpret_cast<Fn*>(Find(name)); }

private:
    void* Find(const char* name);

    void* handle_ = nullptr;
    std::string error_;
};

} // namespace norvash
