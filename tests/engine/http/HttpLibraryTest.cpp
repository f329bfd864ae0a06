#include "engine/http/CurlLibrary.h"
#include "engine/http/HttpClient.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"
#include "tests/engine/http/nginx/NginxServer.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/LoadedLibraries.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string_view>

namespace norvash {
namespace {

namespace fs = std::filesystem;

using test::IsLoaded;

// Notes, in each frame's update, whether libcurl is loaded by then.
class LoadWatch : public Component {
public:
    std::vector<bool> loaded;
    void Update() override { loaded.push_back(IsLoaded("libcurl")); }
};

class HttpLibraryTest : public test::EngineFixture {
protected:
    static void SetUpTestSuite()
    {
        root = new fs::path(test::NginxServer::MakeTempFolder("http-library"));
        std::ofstream(*root / "a.txt") << "hello";
        server = new test::NginxServer(*root);
    }
    static void TearDownTestSuite()
    {
        delete server;
        fs::remove_all(*root);
        delete root;
    }
    void TearDown() override
    {
        CurlLibrary::SetNames(CurlLibrary::DefaultNames());
        EngineFixture::TearDown();
    }
    static std::string Url(const std::string& path) { return server->Origin() + path; }

    static inline fs::path* root = nullptr;
    static inline test::NginxServer* server = nullptr;
};

// The client's HTTP service is in the frame loop from the start, and libcurl is not loaded
// until the first frame has been drawn; the first request finds it (or waits for its load).
TEST_F(HttpLibraryTest, TheFirstFrameRunsWithoutLibcurl)
{
    if (CurlLibrary::Settled())
        GTEST_SKIP() << "an earlier test in this process has loaded libcurl";
    HttpClient& http = HttpClient::Instance();
    auto& watch = Scene::CreateObject("watch").AddComponent<LoadWatch>();
    RunFrames(1);
    ASSERT_EQ(watch.loaded, std::vector<bool> { false });

    HttpRequest request = http.Get(Url("/a.txt"));
    RunFrames(2);
    ASSERT_TRUE(request.Done());
    EXPECT_EQ(request.Code(), 200) << request.Error();
    EXPECT_EQ(std::string(request.Body().begin(), request.Body().end()), "hello");
    EXPECT_TRUE(IsLoaded("libcurl"));
}

// Without libcurl every request fails as an unreachable server does, with the reason, and one
// error line says why; once the library can be found again the same client downloads.
TEST_F(HttpLibraryTest, WithoutLibcurlRequestsFailAndTheClientGoesOn)
{
    CurlLibrary::SetNames({ "libnorvash-absent-curl.so.4" });
    HttpClient http;
    HttpRequest first = http.Get(Url("/a.txt"));
    HttpRequest second = http.GetTexture(Url("/a.txt"));
    EXPECT_TRUE(http.Settle(10));
    for (HttpRequest* request : { &first, &second }) {
        ASSERT_TRUE(request->Done());
        EXPECT_EQ(request->Code(), 0);
        EXPECT_NE(request->Error().find("libcurl could not be loaded"), std::string::npos) << request->Error();
        EXPECT_NE(request->Error().find("libnorvash-absent-curl.so.4"), std::string::npos) << request->Error();
    }
    EXPECT_EQ(http.Pending(), 0u);
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "error: HTTP unavailable: " + first.Error()), 1)
        << testing::PrintToString(logLines);
    RunFrames(2);

    CurlLibrary::SetNames(CurlLibrary::DefaultNames());
    HttpRequest later = http.Get(Url("/a.txt"));
    EXPECT_TRUE(http.Settle(10));
    EXPECT_EQ(later.Code(), 200) << later.Error();
}

// A load of libcurl under way on its own thread is waited for before the client exits: the
// process's exit handlers would otherwise free the TLS library's locks while the load is
// inside its start-up (runs whose link failed at once ended so, now and then, in a crash).
TEST_F(HttpLibraryTest, ALoadUnderWayIsWaitedForBeforeExit)
{
    CurlLibrary::SetNames({ NORVASH_TEST_SLOW_OPEN });
    HttpClient http;
    HttpRequest request = http.Get(Url("/a.txt"));
    EXPECT_FALSE(CurlLibrary::Settled());
    http.WaitForLibrary();
    EXPECT_TRUE(CurlLibrary::Settled());
}

} // namespace
} // namespace norvash
