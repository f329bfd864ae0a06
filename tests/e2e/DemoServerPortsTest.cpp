// The demo server's ports as a developer running two of them meets them, and its stop.
#include "tests/e2e/DemoServerProcess.h"
#include "tests/e2e/TestFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace norvash::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A port that another server holds is refused, the asset port and the second room's port as
// the game port: no second server shares it and splits the requests between the two.
TEST(DemoServerPortsTest, APortInUseIsRefused)
{
    fs::path folder = TestFolder("ports");
    fs::create_directories(folder / "first");
    DemoServerProcess first(folder / "first");
    struct Case {
        std::vector<std::string> ports;
        std::string says;
    };
    for (const Case& c : {
             Case { { "--port", "0", "--http-port", std::to_string(first.HttpPort()) },
                 "cannot listen for assets on 127.0.0.1:" + std::to_string(first.HttpPort()) },
             Case { { "--port", std::to_string(first.Port()), "--http-port", "0" },
                 "cannot listen on 127.0.0.1:" + std::to_string(first.Port()) },
             Case { { "--port", "0", "--http-port", "0", "--room-port", std::to_string(first.RoomPort()) },
                 "the second room: cannot listen on 127.0.0.1:" + std::to_string(first.RoomPort()) },
         }) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> args { DemoServerProcess::Binary().string() };
        args.insert(args.end(), c.ports.begin(), c.ports.end());
        args.insert(args.end(), { "--log", (folder / "second.log").string() });
        test::ChildProcess second(args, folder / "second.out", folder / "second.err");
        EXPECT_EQ(second.Wait(10s).value_or(-1), 1);
        std::string err = test::ReadText(folder / "second.err");
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    EXPECT_TRUE(first.Process().Running());
}

// SIGTERM stops the server at once, even while a client keeps an HTTP connection open.
TEST(DemoServerPortsTest, StopsAtOnceWhileAnHttpConnectionIsOpen)
{
    fs::path folder = TestFolder("stop");
    DemoServerProcess server(folder);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(server.HttpPort());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string request = "GET /norvash/lobby.png HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    char buffer[256];
    ASSERT_GT(::recv(fd, buffer, sizeof buffer, 0), 0) << "the first answer comes";

    auto start = std::chrono::steady_clock::now();
    std::optional<int> status = server.Process().Stop(5s);
    auto took = std::chrono::steady_clock::now() - start;
    ::close(fd);
    EXPECT_EQ(status, 0);
    EXPECT_LT(took, 1s) << std::chrono::duration<double>(took).count() << " s";
}

} // namespace
} // namespace norvash::e2e
