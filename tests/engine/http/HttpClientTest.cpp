/*
 * Runs the HTTP client against a real nginx on this machine and checks response codes, body
 * limits, decoding, queueing and waiting from a routine. The suite makes its files and starts the
 * server once, and the tests share both. Requests go through one client instance: a test issues
 * them, lets Settle finish them and then reads the results from the request handles. As that
 * client outlives each test, a test that changes its limits has to put them back.
 */
#include "engine/http/HttpClient.h"
#include "engine/audio/AudioClip.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"
#include "tests/engine/http/nginx/NginxServer.h"
#include "tests/support/EngineFixture.h"
#include "tools/sprpack/PngImage.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace norvash {
namespace {

namespace fs = std::filesystem;

// Makes the missing parent folders first. The stream is a temporary, so the file is complete and
// closed when the function returns.
void WriteFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class HttpClientTest : public test::EngineFixture {
protected:
    static void SetUpTestSuite()
    {
        root = new fs::path(test::NginxServer::MakeTempFolder("http-root"));
        WriteFile(*root / "a.txt", "hello");
        sprpack::PngImage img(3, 2);
        // Row 1 is the lower one in the picture, and this single pixel is set to opaque red. It is
        // not symmetric, so a flipped or mirrored decode would show.
        img.At(2, 1)[0] = 255;
        img.At(2, 1)[3] = 255;
        img.Write(*root / "pic.png");
        WriteFile(*root / "broken.png", "not a picture");
        // A PNG whose header is whole and whose pixels are cut off: SDL fails on it, on the
        // worker that decodes it.
        {
            std::ifstream in(*root / "pic.png", std::ios::binary);
            std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // The PNG signature and header chunk take 8 + 25 = 33 bytes, so 40 bytes end just
            // inside the next chunk.
            WriteFile(*root / "cut.png", png.substr(0, 40));
        }
        for (int i = 0; i < 60; ++i)
            WriteFile(*root / "many" / (std::to_string(i) + ".txt"), std::to_string(i));
        // True only if every command of the chain succeeded; without the tools the sound test is
        // skipped instead of failing.
        haveSox = std::system(("cd " + root->string()
                      + " && sox -n -r 22050 -c 1 tone.ogg synth 0.2 sine 440 2>/dev/null && "
                        "sox -n -r 22050 -c 1 -b 16 tone.wav synth 0.2 sine 440 && lame --quiet tone.wav tone.mp3")
                                  .c_str())
            == 0;
        // A body larger than its limit, with its length stated, and 8 MiB of zeros in 8 KiB of
        // gzip.
        fs::resize_file((std::ofstream(*root / "big.bin"), *root / "big.bin"), 3 << 20);
        std::system(("head -c 8388608 /dev/zero | gzip -9 > " + (*root / "bomb.gz").string()).c_str());
        // Started once the files are in place. The /bomb location sends the stored gzip file with
        // a Content-Encoding header, which makes the client inflate it; the redirect locations
        // give one target that may be followed and one that may not.
        server = new test::NginxServer(*root, R"(
    location = /bomb { default_type application/octet-stream; add_header Content-Encoding gzip; try_files /bomb.gz =404; }
    location = /fail { return 500; }
    location = /hop { return 302 /a.txt; }
    location = /to-ftp { return 302 ftp://127.0.0.1/a.txt; }
)");
    }
    static void TearDownTestSuite()
    {
        // The server goes first, since it serves from the folder that is removed next.
        delete server;
        fs::remove_all(*root);
        delete root;
    }
    std::string Url(const std::string& path) const { return server->Origin() + path; }
    // The one shared client, so limits set here also hold for later tests.
    HttpClient& http = HttpClient::Instance();

    // Static because the suite's set-up runs without a test object, and pointers so that the
    // tear-down decides when the server and folder go.
    static inline fs::path* root = nullptr;
    static inline test::NginxServer* server = nullptr;
    static inline bool haveSox = false;
};

TEST_F(HttpClientTest, GivesTheBodyAndTheResponseCode)
{
    struct Case {
        std::string path;
        int code;
        std::string body;
    } cases[] = {
        { "/a.txt", 200, "hello" }, { "/missing.txt", 404, "" }, { "/fail", 500, "" },
        { "/hop", 200, "hello" }, // redirects are followed
    };
    for (const auto& c : cases) {
        HttpRequest r = http.Get(Url(c.path));
        // A request makes progress only while the client is driven; Settle does that without
        // running frames and reports whether everything finished in time.
        ASSERT_TRUE(http.Settle(10));
        ASSERT_TRUE(r.Done()) << c.path;
        EXPECT_EQ(r.Code(), c.code) << c.path;
        // The body is compared for good responses alone, because nginx sends an error page of its
        // own with the others.
        if (c.code == 200) {
            EXPECT_EQ(std::string(r.Body().begin(), r.Body().end()), c.body) << c.path;
        }
    }
}

TEST_F(HttpClientTest, FailuresToReachAServerGiveCodeZero)
{
    // A closed port, a redirect to another scheme, and schemes other than http and https.
    int closedPort = test::NginxServer(*root).Port(); // that server has stopped again
    // The ftp redirect does get a 302 from the server, yet the request must end with code 0: a
    // refused redirect counts as a failed transfer, not as a response.
    std::vector<std::string> urls { "http://127.0.0.1:" + std::to_string(closedPort) + "/a.txt", Url("/to-ftp"),
        "file:///etc/hostname", "ftp://127.0.0.1/a.txt" };
    for (const std::string& url : urls) {
        HttpRequest r = http.Get(url);
        ASSERT_TRUE(http.Settle(10));
        EXPECT_EQ(r.Code(), 0) << url;
        EXPECT_NE(r.Code(), 200) << url;
        EXPECT_FALSE(r.Error().empty()) << url;
    }
}

TEST_F(HttpClientTest, ABodyPastTheLimitFailsTheTransfer)
{
    // A server that sends a body without end and without a stated length.
    httplib::Server endless;
    endless.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
            static const std::string chunk(64 << 10, 'x');
            // The result is passed on so that the endless response stops once the client has
            // closed the connection.
            return sink.write(chunk.data(), chunk.size());
        });
    });
    // Bound before the thread starts, so the port is known when the address is put together.
    const int port = endless.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { endless.listen_after_bind(); });
    const std::string endlessUrl = "http://127.0.0.1:" + std::to_string(port) + "/endless";

    struct Case {
        std::string url;
        size_t limit;
    } cases[] = {
        { endlessUrl, 0 }, // the default limit, 64 MiB
        { endlessUrl, 1 << 20 }, { Url("/big.bin"), 1 << 20 }, // a stated length over the limit
        { Url("/bomb"), 1 << 20 }, // within the limit as sent, over it inflated
    };
    const size_t defaultLimit = http.BodyLimit();
    for (const Case& c : cases) {
        // A limit of 0 in the table stands for the default, which was read before the first
        // change.
        http.SetBodyLimit(c.limit ? c.limit : defaultLimit);
        HttpRequest r = http.Get(c.url);
        ASSERT_TRUE(http.Settle(20)) << c.url;
        // Going over the limit looks like a server that was not reached: code 0, a reason in the
        // error text, and none of the bytes that had already come in.
        EXPECT_EQ(r.Code(), 0) << c.url;
        EXPECT_NE(r.Error().find("over"), std::string::npos) << c.url << ": " << r.Error();
        EXPECT_TRUE(r.Body().empty()) << c.url;
    }
    EXPECT_EQ(defaultLimit, size_t(64) << 20);
    // Within the limit the same bodies arrive whole.
    http.SetBodyLimit(16 << 20);
    HttpRequest big = http.Get(Url("/big.bin"));
    HttpRequest bomb = http.Get(Url("/bomb"));
    ASSERT_TRUE(http.Settle(20));
    // With 16 MiB allowed, the 3 MiB file and the 8 MiB that the gzip body inflates to both fit,
    // so the failures above came from the limit alone.
    EXPECT_EQ(big.Body().size(), size_t(3) << 20);
    EXPECT_EQ(bomb.Body().size(), size_t(8) << 20);
    http.SetBodyLimit(defaultLimit);
    // Stopping makes listen_after_bind return, which lets the join end; a thread that is still
    // joinable when destroyed would end the program.
    endless.stop();
    serving.join();
}

TEST_F(HttpClientTest, DecodesPicturesOnlyFromGoodResponses)
{
    HttpRequest good = http.GetTexture(Url("/pic.png"));
    HttpRequest missing = http.GetTexture(Url("/nothing.png"));
    HttpRequest broken = http.GetTexture(Url("/broken.png"));
    HttpRequest cut = http.GetTexture(Url("/cut.png"));
    ASSERT_TRUE(http.Settle(10));
    // The code speaks of the transfer only. A picture that arrives and cannot be decoded keeps its
    // 200 and has no texture, so callers must test the texture as well.
    EXPECT_EQ(cut.Code(), 200);
    EXPECT_FALSE(cut.GetTexture());
    ASSERT_TRUE(good.GetTexture());
    EXPECT_EQ(good.GetTexture()->Width(), 3);
    EXPECT_EQ(good.GetTexture()->Height(), 2);
    // The texture counts rows from the bottom, so row 1 of the two-row PNG is y = 0 here.
    EXPECT_EQ(good.GetTexture()->GetPixel(2, 0), (Color { 1, 0, 0, 1 })) << "bottom-right texel is the red one";
    EXPECT_EQ(missing.Code(), 404);
    EXPECT_FALSE(missing.GetTexture());
    EXPECT_EQ(broken.Code(), 200);
    EXPECT_FALSE(broken.GetTexture());
}

#ifdef __linux__
// A worker busy with large decodes must never be what keeps the frame thread from waking on
// time, so the workers run below its priority.
TEST_F(HttpClientTest, DecodesRunBelowTheFrameThreadsPriority)
{
    // On Linux the nice value belongs to a single thread, and it is read through the thread's id,
    // not that of the process.
    auto niceOfThisThread = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); };
    // Outside the range of nice values, -20 to 19, so a decoder that was never called cannot pass
    // by chance.
    int workerNice = -100;
    // The decoder runs on a worker and writes to a local of this test, so the request has to be
    // settled before the test returns.
    HttpRequest request = http.GetDecoded(Url("/a.txt"), [&](int, std::span<const uint8_t>) -> std::shared_ptr<void> {
        workerNice = niceOfThisThread();
        return nullptr;
    });
    ASSERT_TRUE(http.Settle(10));
    EXPECT_EQ(request.Code(), 200);
    // Ten steps below the frame thread, held at the lowest priority: 0 gives 10, and 12 would give
    // 19 instead of 22.
    EXPECT_EQ(workerNice, std::min(niceOfThisThread() + 10, 19));
}
#endif

TEST_F(HttpClientTest, DecodesSoundsByTheEnding)
{
    if (!haveSox)
        GTEST_SKIP() << "sox and lame are needed to make the sound files";
    HttpRequest ogg = http.GetAudio(Url("/tone.ogg"));
    // The query is not part of the ending, so this is still taken for an mp3.
    HttpRequest mp3 = http.GetAudio(Url("/tone.mp3?v=2"));
    HttpRequest missing = http.GetAudio(Url("/none.ogg"));
    ASSERT_TRUE(http.Settle(10));
    ASSERT_TRUE(ogg.GetAudioClip()) << ogg.DecodeError();
    // The tolerance leaves room for an encoder that does not keep the exact number of samples.
    EXPECT_NEAR(ogg.GetAudioClip()->LengthSeconds(), 0.2, 0.01);
    ASSERT_TRUE(mp3.GetAudioClip()) << mp3.DecodeError();
    EXPECT_EQ(mp3.GetAudioClip()->Channels(), 1);
    EXPECT_EQ(missing.Code(), 404);
    EXPECT_FALSE(missing.GetAudioClip());
}

TEST_F(HttpClientTest, ManyRequestsShareAFewConnections)
{
    // The server's record already holds the connections of earlier tests, so only the difference
    // is compared.
    size_t connectionsBefore = server->Connections().size();
    std::vector<HttpRequest> requests;
    for (int i = 0; i < 60; ++i)
        requests.push_back(http.Get(Url("/many/" + std::to_string(i) + ".txt")));
    // No request completes inside Get, so all 60 are still pending before Settle runs.
    EXPECT_EQ(http.Pending(), 60u);
    ASSERT_TRUE(http.Settle(20));
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(requests[i].Code(), 200);
        // Each file holds its own number, so a body given to the wrong request on a reused
        // connection would be noticed.
        EXPECT_EQ(std::string(requests[i].Body().begin(), requests[i].Body().end()), std::to_string(i));
    }
    EXPECT_LE(server->Connections().size() - connectionsBefore, 16u) << "at most 16 connections to one host, reused";
}

TEST_F(HttpClientTest, WaitingRequestsStartInRequestOrderOverAllHosts)
{
    // One transfer at a time, so the server answers the requests in the order they started.
    http.SetLimits(1, 1);
    // Puts the limits back in its destructor, which also runs when a failed ASSERT leaves the test
    // early.
    struct RestoreLimits {
        HttpClient& http;
        ~RestoreLimits() { http.SetLimits(16, 8); }
    } restore { http };
    server->ClearLog();
    // The same server under a second name is a second host to the client.
    std::string other = "http://localhost:" + std::to_string(server->Port());
    std::vector<std::string> order = { "/many/1.txt", "/many/2.txt", "/many/3.txt", "/many/4.txt", "/many/5.txt" };
    // The hosts are mixed on purpose: a client that emptied one host's queue before turning to the
    // other would ask for 1, 3, 2, 4, 5.
    std::vector<HttpRequest> requests = {
        http.Get(Url(order[0])),
        http.Get(other + order[1]),
        http.Get(Url(order[2])),
        http.Get(other + order[3]),
        http.Get(other + order[4]),
    };
    ASSERT_TRUE(http.Settle(20));
    for (const auto& request : requests)
        EXPECT_EQ(request.Code(), 200) << request.Url();
    // The server may write its log a little after the client has the response, so the test waits
    // for the last path before comparing.
    server->WaitRequests(order.back(), 1);
    EXPECT_EQ(server->RequestLog(), order);
}

class Waiter : public Component { };

// The request is taken by value so that the coroutine keeps its own handle; a reference to the
// caller's temporary would be dangling after the first wait.
Routine FetchAndRecord(HttpRequest request, long* completedFrame, int* code)
{
    co_await request.Wait();
    *completedFrame = Time::FrameCount();
    *code = request.Code();
}

TEST_F(HttpClientTest, ARoutineWaitsForTheRequestAndResumesInTheNextFrame)
{
    auto& host = Scene::CreateObject("host").AddComponent<Waiter>();
    long completed = -1;
    int code = 0;
    // Brings the frame counter to 1 before the request is made, so the two frames run below are
    // numbers 2 and 3.
    RunFrames(1);
    host.StartRoutine(FetchAndRecord(http.Get(Url("/a.txt")), &completed, &code));
    // The routine has run to its wait inside StartRoutine and goes no further without a frame.
    EXPECT_EQ(completed, -1);
    RunFrames(2);
    // The poll completes the request at the start of frame 2; Wait() ends in that frame and the
    // routine awaiting it resumes in the next one.
    EXPECT_EQ(completed, 3);
    EXPECT_EQ(code, 200);
}

} // namespace
} // namespace norvash
