/*
 * Checks that the asset server hands out files from one folder and nothing beside it. The first
 * test calls Resolve with names alone. The second starts a server on a loopback port, fetches
 * paths over HTTP and compares status, content type and body. It also gathers log lines while the
 * server runs and searches them after the server has been destroyed.
 */
#include "tools/demo-server/AssetServer.h"
#include "engine/core/Log.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace norvash::demo {
namespace {

namespace fs = std::filesystem;

TEST(AssetServerTest, OnlyPlainRelativeNamesResolveInsideTheFolder)
{
    const fs::path root = "/srv/assets";
    struct Case {
        std::string name;
        bool ok;
    };
    // The name with a NUL is built with an explicit length of 7. From the bare literal the string
    // would stop at the NUL and become the plain name "a".
    for (const Case& c : std::vector<Case> {
             { "lobby.png", true },
             { "sheets/avatars.spr", true },
             { "..", false },
             { "../secret.png", false },
             { "a/../../b.png", false },
             { "./a.png", false },
             { "/etc/passwd", false },
             { "a//b.png", false },
             { "a\\..\\b.png", false },
             { std::string("a\0b.png", 7), false },
             { "", false },
             { "dir/", false },
         }) {
        SCOPED_TRACE(c.name);
        auto file = AssetServer::Resolve(root, c.name);
        EXPECT_EQ(file.has_value(), c.ok);
        if (file) {
            EXPECT_EQ(*file, root / c.name);
        }
    }
}

TEST(AssetServerTest, ServesFilesUnderTheNorvashPathWithTheirKinds)
{
    // The process id keeps test processes that run side by side out of each other's folder.
    fs::path folder = fs::temp_directory_path() / ("norvash-assets-" + std::to_string(::getpid()));
    fs::create_directories(folder / "sub");
    // 8 + 1000 = 1008 bytes, nearly all zero, so a body handled as a C string would come back
    // short.
    std::string picture = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(1000, '\0');
    std::ofstream(folder / "a.png", std::ios::binary) << picture;
    std::ofstream(folder / "sub" / "b.spr", std::ios::binary) << "sheet";
    // Both climbing requests below lead to this existing file, so they cannot fail merely because
    // nothing is there.
    fs::create_directories(folder.parent_path() / "outside");
    std::ofstream(folder.parent_path() / "outside" / "secret.png") << "secret";

    std::vector<std::string> log;
    Log::SetSink([&](LogLevel, std::string_view line) { log.emplace_back(line); });
    Log::SetEnabled(true);
    {
        // Port 0 lets the system choose a free port, which Port() then reports.
        AssetServer server(folder, "127.0.0.1", 0);
        EXPECT_EQ(server.BaseUrl(), "http://127.0.0.1:" + std::to_string(server.Port()) + "/norvash/");
        httplib::Client client("127.0.0.1", server.Port());
        struct Case {
            std::string path;
            int status;
            std::string type;
            std::string body;
        };
        // A missing file, a folder and a path without the prefix give 404; a name that climbs out
        // gives 400, also when its dots or slashes are percent-encoded.
        for (const Case& c : std::vector<Case> {
                 { "/norvash/a.png", 200, "image/png", picture },
                 { "/norvash/sub/b.spr", 200, "application/octet-stream", "sheet" },
                 { "/norvash/missing.ogg", 404, "", "" },
                 { "/norvash/sub", 404, "", "" },
                 { "/norvash/%2e%2e/outside/secret.png", 400, "", "" },
                 { "/norvash/sub/..%2F..%2Foutside/secret.png", 400, "", "" },
                 { "/a.png", 404, "", "" },
             }) {
            SCOPED_TRACE(c.path);
            auto response = client.Get(c.path);
            ASSERT_TRUE(response);
            EXPECT_EQ(response->status, c.status);
            if (c.status == 200) {
                EXPECT_EQ(response->get_header_value("Content-Type"), c.type);
                EXPECT_EQ(response->body, c.body);
            }
        }
    }
    Log::SetEnabled(false);
    EXPECT_NE(std::find(log.begin(), log.end(), "Asset 200 a.png"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Asset 404 missing.ogg"), log.end());
    fs::remove_all(folder);
}

} // namespace
} // namespace norvash::demo
