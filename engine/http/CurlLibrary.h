#pragma once

#include <string>
#include <vector>

namespace norvash {

struct CurlApi;

// libcurl, opened at run time: the client needs it only once it downloads, and loading it with
// its TLS, Kerberos, LDAP and SSH libraries costs about as much as the rest of the start-up.
// Opening it also runs curl_global_init, so the table of its functions is ready to use.
//
// Thread-safe: any thread may load it, and the first load is the only one (until SetNames).
class CurlLibrary {
public:
    // libcurl's functions; loads the library first if it is not loaded, waiting for a load
    // another thread has started. Null when it cannot be loaded; *error then says why.
    static const CurlApi* Get(std::string* error = nullptr);
    // The functions if the library is loaded and ready, without waiting; null otherwise.
    static const CurlApi* IfReady();
    // Whether a load has ended, with or without the library.
    static bool Settled();

    // The names the loader tries, first found first (a file name or a path). The next Get loads
    // again with them; what was loaded stays loaded, and tables already handed out stay valid.
    // The default is the library this client was built against.
    static void SetNames(std::vector<std::string> names);
    static std::vector<std::string> DefaultNames();
};

} // namespace norvash
