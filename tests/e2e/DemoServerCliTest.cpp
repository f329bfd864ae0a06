/*
 * Runs the demo server as a separate process and judges it from outside, by its exit status, its
 * output, its log and what it answers on its ports. Runs that should end by themselves go through
 * RunServer, which waits for the exit. Tests that need a live server hold a DemoServerProcess,
 * whose constructor returns once the server has said where it listens, so they can connect at
 * once. Log checks follow the exchange that should have caused the line.
 */
#include "engine/audio/AudioClip.h"
#include "engine/platform/ImageDecoder.h"
#include "net/FrameReader.h"
#include "net/FrameWriter.h"
#include "net/OutPacket.h"
#include "net/PacketType.h"
#include "tests/e2e/DemoServerProcess.h"
#include "tests/e2e/TestFolder.h"
#include "tools/sprpack/SheetBuilder.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace norvash::e2e {
namespace {

namespace fs = std::filesystem;

// Takes the arguments without the program name and replaces out and err on each call, so a test
// can reuse the same strings. The files are read after the wait, when a program that has ended has
// written all its output.
int RunServer(const std::vector<std::string>& args, const fs::path& folder, std::string& out, std::string& err)
{
    std::vector<std::string> argv { DemoServerProcess::Binary().string() };
    argv.insert(argv.end(), args.begin(), args.end());
    test::ChildProcess p(argv, folder / "out", folder / "err");
    auto status = p.Wait(std::chrono::seconds(10));
    out = test::ReadText(folder / "out");
    err = test::ReadText(folder / "err");
    // No exit status can be -1000, so a run that has not ended after ten seconds fails the
    // comparison with 0, 1 or 2.
    return status.value_or(-1000);
}

TEST(DemoServerCliTest, HelpListsTheOptionsAndBadOptionsExitWithStatusTwo)
{
    fs::path folder = TestFolder("cli");
    std::string out, err;
    ASSERT_EQ(RunServer({ "--help" }, folder, out, err), 0);
    for (const char* option : { "--port", "--http-port", "--assets", "--log", "--host" })
        EXPECT_NE(out.find(option), std::string::npos) << option;

    // says is a fragment that the error must contain: the option at fault or the reason.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // 70000 is above 65535, the highest TCP port, and "abc" is no number. The two paths lie in
    // folders the test never creates, so the first is no folder and the log cannot be opened.
    for (const Case& c : std::vector<Case> {
             { { "--port", "70000" }, "--port" },
             { { "--port", "abc" }, "--port" },
             { { "--frobnicate" }, "frobnicate" },
             { { "--assets", (folder / "nowhere").string() }, "is not a folder" },
             { { "--log", (folder / "no" / "such" / "dir.log").string() }, "--log" },
         }) {
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(RunServer(c.args, folder, out, err), 2);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        // One newline means the error is a single line, with no usage text after it.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// A port that is taken gives status 1, unlike the 2 for bad options.
TEST(DemoServerCliTest, ThePortInUseIsAClearErrorAndSigtermStopsTheServer)
{
    fs::path folder = TestFolder("ports");
    DemoServerProcess first(folder);
    std::string out, err;
    fs::path second = folder / "second";
    fs::create_directories(second);
    // Asset port 0 lets the system pick a free one, so only the game port can clash.
    EXPECT_EQ(RunServer({ "--port", std::to_string(first.Port()), "--http-port", "0" }, second, out, err), 1);
    EXPECT_NE(err.find("cannot listen on 127.0.0.1:" + std::to_string(first.Port())), std::string::npos) << err;

    // Status 0 shows that the server handles SIGTERM and exits by itself; a process killed by the
    // signal has no exit status of 0.
    EXPECT_EQ(first.Process().Stop(), 0);
    // Read after Stop, when the server has ended and nothing can follow its last line.
    EXPECT_EQ(first.LogLines().back(), "Stopping");
}

// A client sending garbage loses its own link; a well-behaved client on the same server is
// answered as before.
TEST(DemoServerCliTest, AClientSendingGarbageDoesNotDisturbAnother)
{
    fs::path folder = TestFolder("garbage");
    DemoServerProcess server(folder);
    auto connect = [&] {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(server.Port());
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        return fd;
    };
    // The packet is taken by value because Seal changes it, and it must be sealed before its
    // buffer and length are read. ASSERT_EQ in a lambda leaves only the lambda, so the test goes
    // on after a failed send.
    auto send = [](int fd, OutPacket p) {
        FrameWriter::Seal(p);
        ASSERT_EQ(::send(fd, p.GetBuffer().data(), p.GetLength(), MSG_NOSIGNAL), static_cast<ssize_t>(p.GetLength()));
    };
    // Reads frames until one of the given type arrives or the link ends; false on the end.
    auto await = [](int fd, uint8_t type) {
        // One reader serves the whole loop, so a frame split over two reads is completed by the
        // second.
        FrameReader reader;
        bool found = false;
        while (!found) {
            pollfd p { fd, POLLIN, 0 };
            // The five seconds apply to each wait, not to the whole call.
            if (::poll(&p, 1, 5000) <= 0)
                return false;
            auto room = reader.FreeSpace();
            ssize_t n = ::recv(fd, room.data(), room.size(), 0);
            if (n <= 0)
                return false;
            reader.Commit(static_cast<size_t>(n));
            // One read can hold several frames; the "found ||" keeps an earlier match when another
            // type follows it.
            reader.Cut([&](InPacket& packet) { found = found || packet.GetType() == type; });
        }
        return true;
    };
    // The order matters: the good client connects first, so the bad one is number 2 in the log
    // line checked at the end.
    int good = connect();
    int bad = connect();
    const uint8_t garbage[] = { 'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '1', '\r', '\n' };
    ASSERT_EQ(::send(bad, garbage, sizeof garbage, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof garbage));
    EXPECT_FALSE(await(bad, PacketType::init)); // closed without an answer

    OutPacket init(PacketType::init);
    ValueMap { { "lang", int32_t(0) } }.Write(init);
    send(good, std::move(init));
    EXPECT_TRUE(await(good, PacketType::gui));
    ::close(good);
    ::close(bad);

    // await also returns false after a silent timeout, so this line is what proves that the server
    // closed the link, and why.
    auto lines = server.LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Close 2 bad frame mark"), lines.end());
}

// Everything the build generated is served, and decodes with the client's own decoders.
TEST(DemoServerCliTest, ServesTheGeneratedPicturesSheetAndSound)
{
    fs::path folder = TestFolder("assets");
    DemoServerProcess server(folder);
    httplib::Client http("127.0.0.1", server.HttpPort());
    // A failed request is recorded here and gives empty bytes, so the caller still has something
    // to decode. The conditional yields a copy of the body, which the const reference keeps alive
    // until the return.
    auto get = [&](const std::string& name) {
        auto response = http.Get("/norvash/" + name);
        EXPECT_TRUE(response && response->status == 200) << name;
        const std::string& body = response ? response->body : std::string();
        return std::vector<uint8_t>(body.begin(), body.end());
    };
    for (const char* picture : { "lobby.png", "bar-back.png", "bar-fill.png" }) {
        auto image = ImageDecoder::Decode(get(picture));
        ASSERT_TRUE(image) << picture;
        EXPECT_GT(image->width, 0);
    }
    std::string sheet = sprpack::DescribeSheet(get("avatars.spr"));
    EXPECT_NE(sheet.find("sprites: 8"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("fox"), std::string::npos) << sheet;
    auto chime = AudioClip::DecodeOgg(get("chime.ogg"), "chime.ogg");
    ASSERT_TRUE(chime) << chime.error;
    // The chime must last between 1.19 and 1.21 seconds.
    EXPECT_NEAR(chime.clip->LengthSeconds(), 1.2, 0.01);

    auto lines = server.LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Asset 200 chime.ogg"), lines.end());
}

} // namespace
} // namespace norvash::e2e
