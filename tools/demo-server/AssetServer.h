#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class Server;
}

namespace norvash::demo {

// The demo's asset server: plain HTTP on its own thread, answering GET /norvash/NAME with the
// file NAME of one folder (pictures, sprite sheets, sounds, the help page), 404 for a name that is not there
// and 400 for a name that could reach outside the folder. Each request is logged as "Asset",
// the status and the name.
class AssetServer {
public:
    static constexpr std::string_view prefix = "/norvash/";

    // Binds and starts serving; throws std::runtime_error naming the address when it cannot.
    // Port 0 picks a free port.
    AssetServer(std::filesystem::path folder, const std::string& host, uint16_t port);
    ~AssetServer();
    AssetServer(const AssetServer&) = delete;
    AssetServer& operator=(const AssetServer&) = delete;

    uint16_t Port() const { return port; }
    // "http://host:port/norvash/"
    std::string BaseUrl() const;

    // The file that the asset name stands for, or none when the name is not a plain relative
    // path of our own: empty, absolute, with "." or ".." segments, backslashes or control bytes.
    static std::optional<std::filesystem::path> Resolve(const std::filesystem::path& folder, std::string_view name);
    // The Content-Type for an asset name, by its ending.
    static const char* ContentType(std::string_view name);

private:
    std::filesystem::path folder;
    std::string host;
    uint16_t port = 0;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
};

} // namespace norvash::demo
