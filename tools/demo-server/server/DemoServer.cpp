// norvash-demo-server: the demo game server and its asset server in one process. See the
// README for what it shows and how a game server talks to the client.
#include "tools/demo-server/AssetServer.h"
#include "tools/demo-server/GameServer.h"
#include "tools/demo-server/ServerLog.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace norvash::demo;

namespace {

// Shared by the signal handler, which sets it, and GameServer::RunAll, which is handed it in main.
std::atomic<bool> stopRequested { false };

// Runs for SIGINT and SIGTERM alike and does no more than set the flag, since little else is
// permitted inside a signal handler. The servers are destroyed by main leaving its try block.
void OnSignal(int)
{
    stopRequested.store(true);
}

// The generated assets lie next to the executable in the build, and in share/norvash beside
// bin/ once installed.
fs::path DefaultAssets()
{
    std::error_code ec;
    // With an error code the call does not throw; if the link cannot be read, the result is
    // "assets" relative to the working directory.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::path("assets");
    // For example, /usr/bin/norvash-demo-server gives /usr/share/norvash/demo-assets.
    fs::path installed = self.parent_path().parent_path() / "share" / "norvash" / "demo-assets";
    // A folder beside the executable wins over the installed one. When neither exists, the path
    // beside the executable is returned and main rejects it as not a folder.
    if (!fs::is_directory(self.parent_path() / "assets", ec) && fs::is_directory(installed, ec))
        return installed;
    return self.parent_path() / "assets";
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app { "norvash-demo-server: a small game server for the Norvash client, with its asset server" };
    std::string host = "127.0.0.1";
    uint16_t port = 20202;
    uint16_t httpPort = 20280;
    // Empty means the option was not given, which must stay distinct from an explicit 0, a request
    // for a free port.
    std::optional<uint16_t> roomPort;
    std::string assets = DefaultAssets().string();
    std::string log = "-";
    app.add_option("--host", host, "IPv4 address both servers listen on")->capture_default_str();
    app.add_option("--port", port, "Game server TCP port (0 picks a free one)")->capture_default_str();
    app.add_option("--http-port", httpPort, "Asset server HTTP port (0 picks a free one)")->capture_default_str();
    app.add_option("--room-port", roomPort,
        "The second room's game server TCP port (default: the game port + 1, 20203; a free one when --port is 0)");
    app.add_option("--assets", assets, "Folder of the assets served under /norvash/")->capture_default_str();
    app.add_option("--log", log, "Log file, or - for standard error")->capture_default_str();
    app.set_version_flag("--version", std::string("norvash-demo-server ") + NORVASH_VERSION);
    app.footer("Exit status: 0 stopped by SIGINT or SIGTERM, 1 a port is in use or cannot be listened on, 2 a bad "
               "command line.\nExample: norvash-demo-server --port 20202 --http-port 20280 --room-port 20203, then "
               "norvash --server 127.0.0.1:20202 --assets http://127.0.0.1:20280/norvash/");
    // The help and version exceptions derive from ParseError, so they have to be caught before it,
    // or --help would end with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "norvash-demo-server: " << e.what() << " (see --help)\n";
        return 2;
    }
    std::error_code ec;
    if (!fs::is_directory(assets, ec)) {
        std::cerr << "norvash-demo-server: --assets: " << assets << " is not a folder\n";
        return 2;
    }
    if (!ServerLog::Open(log)) {
        std::cerr << "norvash-demo-server: --log: cannot write " << log << "\n";
        return 2;
    }

    // Installed before the servers are built, so a signal during startup is kept in the flag.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Writing to a connection the peer has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        // One set of options serves both rooms, with only the port changed in between: 20202 leads
        // to 20203, while 65535 steps down to 65534 because no higher port exists.
        GameServer::Options options;
        options.host = host;
        options.port = port;
        GameServer game(options);
        // Beside the first room's port by default; a free one when that is chosen freely.
        options.port = roomPort.value_or(port == 0 ? 0 : static_cast<uint16_t>(port == 65535 ? 65534 : port + 1));
        // The optional outlives the inner try, which is there only to name the second room in the
        // error.
        std::optional<GameServer> second;
        try {
            second.emplace(options);
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("the second room: ") + e.what());
        }
        AssetServer assetServer(assets, host, httpPort);
        // Each room is told the other's port, so this waits until all three servers exist; a port
        // requested as 0 has no usable number before that.
        game.SetRoom({ 1, second->Port(), assetServer.Port() });
        second->SetRoom({ 2, game.Port(), assetServer.Port() });
        // The first two lines of standard output say where to connect, for scripts and tests;
        // the third where the second room is.
        std::cout << "Game server on " << game.Host() << ":" << game.Port() << "\n"
                  << "Asset server on " << assetServer.BaseUrl() << " serving " << assets << "\n"
                  << "Second room on " << second->Host() << ":" << second->Port() << std::endl;
        ServerLog::Info("Listening " + game.Host() + ":" + std::to_string(game.Port()) + " " + assetServer.BaseUrl()
            + " room 2 on " + std::to_string(second->Port()));
        GameServer* rooms[] = { &game, &*second };
        GameServer::RunAll(rooms, stopRequested);
        ServerLog::Info("Stopping");
    } catch (const std::exception& e) {
        std::cerr << "norvash-demo-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
