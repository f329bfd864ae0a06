/*
 * Keeps the process's one table of libcurl functions and fills it on demand. Get goes through
 * OnDemandLibrary to the closure made by LoaderOf, which has Load open the library, bind its
 * functions and initialise libcurl; a table is handed out only when all three succeed. IfReady and
 * Settled only look at the outcome, while SetNames swaps the closure.
 */
#include "engine/http/CurlLibrary.h"

#include "engine/core/SharedLibrary.h"
#include "engine/http/CurlApi.h"

namespace norvash {

namespace {

using CurlLibraryLoader = OnDemandLibrary<CurlApi>::Loader;

// Opens the library and takes its functions; the reason in error when it cannot.
const CurlApi* Load(const std::vector<std::string>& names, std::string& error)
{
    SharedLibrary library = SharedLibrary::Open(names);
    if (!library.IsOpen()) {
        error = "libcurl could not be loaded: " + library.Error();
        return nullptr;
    }
    // Owned here until it is returned, so each failure below deletes it; after that
    // OnDemandLibrary keeps it.
    auto* api = new CurlApi {};
    library.Bind(api->global_init, "curl_global_init");
    library.Bind(api->easy_init, "curl_easy_init");
    library.Bind(api->easy_setopt, "curl_easy_setopt");
    library.Bind(api->easy_getinfo, "curl_easy_getinfo");
    library.Bind(api->easy_cleanup, "curl_easy_cleanup");
    library.Bind(api->easy_strerror, "curl_easy_strerror");
    library.Bind(api->multi_init, "curl_multi_init");
    library.Bind(api->multi_setopt, "curl_multi_setopt");
    library.Bind(api->multi_add_handle, "curl_multi_add_handle");
    library.Bind(api->multi_remove_handle, "curl_multi_remove_handle");
    library.Bind(api->multi_socket_action, "curl_multi_socket_action");
    library.Bind(api->multi_info_read, "curl_multi_info_read");
    library.Bind(api->multi_cleanup, "curl_multi_cleanup");
    library.Bind(api->url, "curl_url");
    library.Bind(api->url_set, "curl_url_set");
    library.Bind(api->url_get, "curl_url_get");
    library.Bind(api->url_cleanup, "curl_url_cleanup");
    library.Bind(api->free, "curl_free");
    // One check covers all the binds, since the library's error names what is missing. It must
    // come before the first call through the table, where a missing function is a null pointer.
    if (!library.Error().empty()) {
        error = "libcurl could not be used: " + library.Error();
        delete api;
        return nullptr;
    }
    // Reading the TLS library's settings is part of the cost that is kept off the frame thread.
    if (CURLcode code = api->global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        // The message is fetched through the table, so it is copied into error before the table is
        // deleted.
        error = "libcurl did not start: " + std::string(api->easy_strerror(code));
        delete api;
        return nullptr;
    }
    return api;
}

CurlLibraryLoader LoaderOf(std::vector<std::string> names)
{
    // The closure owns the names because the load runs later, perhaps on another thread, when the
    // caller's vector may be gone.
    return [names = std::move(names)](std::string& error) { return Load(names, error); };
}

// Never freed: see OnDemandLibrary. HttpClient reports a failed load itself.
OnDemandLibrary<CurlApi>& TheLibrary()
{
    // Initialised once even when several threads arrive together.
    static auto* library = new OnDemandLibrary<CurlApi>(LoaderOf(CurlLibrary::DefaultNames()));
    return *library;
}

} // namespace

std::vector<std::string> CurlLibrary::DefaultNames()
{
    return { NORVASH_LIBCURL };
}

const CurlApi* CurlLibrary::Get(std::string* error)
{
    return TheLibrary().Get(error);
}

const CurlApi* CurlLibrary::IfReady()
{
    return TheLibrary().IfReady();
}

bool CurlLibrary::Settled()
{
    return TheLibrary().Settled();
}

void CurlLibrary::SetNames(std::vector<std::string> names)
{
    // A Get that waits on a load begun earlier finds its result not recorded, so a new load with
    // these names follows.
    TheLibrary().Reset(LoaderOf(std::move(names)));
}

} // namespace norvash
