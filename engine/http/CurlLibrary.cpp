#include "engine/http/CurlLibrary.h"

#include "engine/core/SharedLibrary.h"
#include "engine/http/CurlApi.h"

#include <condition_variable>
#include <mutex>

namespace norvash {

namespace {

// Never freed: a table handed out stays valid however late in the process it is used, and a
// load on another thread finds its state whatever has been torn down at exit.
struct State {
    std::mutex mutex;
    std::condition_variable settled;
    std::vector<std::string> names = CurlLibrary::DefaultNames();
    bool loading = false;
    bool done = false;
    const CurlApi* api = nullptr;
    std::string error;
    // Bumped by SetNames, so that a load begun before it does not overwrite what comes after.
    unsigned generation = 0;
    // Every table handed out, kept for as long as the process runs.
    std::vector<const CurlApi*> tables;
};

State& TheState()
{
    static State* state = new State;
    return *state;
}

// Opens the library and takes its functions; the reason in error when it cannot.
const CurlApi* Load(const std::vector<std::string>& names, std::string& error)
{
    SharedLibrary library = SharedLibrary::Open(names);
    if (!library.IsOpen()) {
        error = "libcurl could not be loaded: " + library.Error();
        return nullptr;
    }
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
    if (!library.Error().empty()) {
        error = "libcurl could not be used: " + library.Error();
        delete api;
        return nullptr;
    }
    // Reading the TLS library's settings is part of the cost that is kept off the frame thread.
    if (CURLcode code = api->global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        error = "libcurl did not start: " + std::string(api->easy_strerror(code));
        delete api;
        return nullptr;
    }
    return api;
}

} // namespace

std::vector<std::string> CurlLibrary::DefaultNames()
{
    return { NORVASH_LIBCURL };
}

const CurlApi* CurlLibrary::Get(std::string* error)
{
    State& s = TheState();
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (s.done) {
            if (error)
                *error = s.error;
            return s.api;
        }
        if (!s.loading)
            break;
        s.settled.wait(lock);
    }
    s.loading = true;
    const unsigned generation = s.generation;
    const std::vector<std::string> names = s.names;
    lock.unlock();
    std::string reason;
    const CurlApi* api = Load(names, reason);
    lock.lock();
    if (api)
        s.tables.push_back(api);
    if (generation == s.generation) {
        s.api = api;
        s.error = reason;
        s.done = true;
    }
    s.loading = false;
    s.settled.notify_all();
    if (error)
        *error = reason;
    return api;
}

const CurlApi* CurlLibrary::IfReady()
{
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    return s.done ? s.api : nullptr;
}

bool CurlLibrary::Settled()
{
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    return s.done;
}

void CurlLibrary::SetNames(std::vector<std::string> names)
{
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    s.names = std::move(names);
    s.done = false;
    s.api = nullptr;
    s.error.clear();
    ++s.generation;
}

} // namespace norvash
