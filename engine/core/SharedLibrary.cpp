#include "engine/core/SharedLibrary.h"

#include <dlfcn.h>

namespace norvash {

SharedLibrary SharedLibrary::Open(const std::vector<std::string>& names)
{
    SharedLibrary library;
    for (const std::string& name : names) {
        // Bound at once, so that a missing symbol is found here and not at a call; kept local,
        // so that the library's symbols never stand in for those of another library.
        library.handle_ = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library.handle_) {
            library.error_.clear();
            return library;
        }
        const char* reason = ::dlerror();
        library.error_ += (library.error_.empty() ? "" : "; ") + (reason ? std::string(reason) : name + ": not found");
    }
    if (names.empty())
        library.error_ = "no library named";
    return library;
}

void* SharedLibrary::Find(const char* name)
{
    if (!handle_)
        return nullptr;
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    if (!address)
        error_ += (error_.empty() ? "lacks " : ", ") + std::string(name);
    return address;
}

} // namespace norvash
