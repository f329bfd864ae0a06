#pragma once

#include "tests/tools/demo-server/DemoClient.h"
#include "tools/demo-server/GameServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace norvash::demo::test {

// A demo game server on a free loopback port, on a clock of the test's own, with the server's
// log kept in log, and the clients the test connects to it. Further servers (the second room)
// join the same pumps.
class DemoServerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Another server on the same clock, polled with the first.
    GameServer& AddServer(const Room& room);
    // A client that lives as long as the test, so that Pump never reads a freed one; on the
    // first server unless told otherwise.
    DemoClient* Connect(GameServer* to = nullptr);
    // A client that has logged in and been shown the lobby and its own place in the world.
    DemoClient* LoggedIn(const std::string& name, const std::string& avatar = "fox", GameServer* to = nullptr);
    bool PumpUntil(const std::function<bool()>& done);
    // Runs the servers' clock forward in steps of step seconds.
    void Advance(double seconds);
    bool Logged(const std::string& prefix) const;
    // The text of the chat lines the client was asked to create, in order.
    static std::vector<std::string> ChatLines(const DemoClient& c);
    // The messages of one type that the client got, in order.
    static std::vector<const DemoClient::Message*> OfType(const DemoClient& c, uint8_t type);

    double now = 0;
    double step = 0.1;
    std::vector<std::string> log;
    std::unique_ptr<GameServer> server;
    std::vector<std::unique_ptr<GameServer>> more;
    std::vector<GameServer*> servers;
    std::vector<DemoClient*> clients;
    std::vector<std::unique_ptr<DemoClient>> owned;
};

} // namespace norvash::demo::test
