#include "tools/demo-server/AssetServer.h"

#include "tools/demo-server/ServerLog.h"

#include <httplib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/socket.h>

namespace norvash::demo {

namespace fs = std::filesystem;

std::optional<fs::path> AssetServer::Resolve(const fs::path& root, std::string_view name)
{
    if (name.empty() || name.front() == '/')
        return std::nullopt;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        std::string_view segment = name.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..")
            return std::nullopt;
        start = end + 1;
    }
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '\\')
            return std::nullopt;
    return root / fs::path(std::string(name));
}

const char* AssetServer::ContentType(std::string_view name)
{
    if (name.ends_with(".png"))
        return "image/png";
    if (name.ends_with(".jpg"))
        return "image/jpeg";
    if (name.ends_with(".ogg"))
        return "audio/ogg";
    if (name.ends_with(".mp3"))
        return "audio/mpeg";
    if (name.ends_with(".html"))
        return "text/html; charset=utf-8";
    return "application/octet-stream";
}

AssetServer::AssetServer(fs::path f, const std::string& h, uint16_t p)
    : folder(std::move(f))
    , host(h)
    , server(std::make_unique<httplib::Server>())
{
    server->Get(std::string(prefix) + "(.*)", [this](const httplib::Request& request, httplib::Response& response) {
        // The path as the client sent it: the loader puts the asset name after the base URL
        // unescaped, so a name is never decoded here either.
        std::string name = request.matches[1];
        auto file = Resolve(folder, name);
        std::error_code ec;
        if (!file) {
            response.status = 400;
        } else if (!fs::is_regular_file(*file, ec)) {
            response.status = 404;
        } else {
            std::ifstream in(*file, std::ios::binary);
            std::string body((std::istreambuf_iterator<char>(in)), {});
            if (!in.good() && !in.eof()) {
                response.status = 500;
            } else {
                response.status = 200;
                response.set_content(std::move(body), ContentType(name));
            }
        }
        ServerLog::Info("Asset " + std::to_string(response.status) + " " + name);
    });
    // A port that another server holds is refused, as the game port is: the library's own
    // options would share it (SO_REUSEPORT) and split the requests between the two servers.
    server->set_socket_options([](int sock) {
        int on = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    });
    // A kept-alive connection waits for its next request no longer than a moment: the server
    // stops only once every connection is done, and must stop at once when asked to.
    server->set_keep_alive_timeout(0);
    if (p == 0) {
        int bound = server->bind_to_any_port(host);
        if (bound <= 0)
            throw std::runtime_error("cannot listen for assets on " + host);
        port = static_cast<uint16_t>(bound);
    } else {
        if (!server->bind_to_port(host, p))
            throw std::runtime_error("cannot listen for assets on " + host + ":" + std::to_string(p));
        port = p;
    }
    thread = std::thread([this] { server->listen_after_bind(); });
}

AssetServer::~AssetServer()
{
    server->stop();
    if (thread.joinable())
        thread.join();
}

std::string AssetServer::BaseUrl() const
{
    return "http://" + host + ":" + std::to_string(port) + std::string(prefix);
}

} // namespace norvash::demo
