#pragma once

#include "tests/support/ChildProcess.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace norvash::e2e {

// The built norvash-demo-server, started on free ports with its log in a file.
class DemoServerProcess {
public:
    static std::filesystem::path Binary();

    // Starts it and waits until it says where it listens; throws when it does not.
    explicit DemoServerProcess(const std::filesystem::path& folder);

    uint16_t Port() const { return port; }
    uint16_t HttpPort() const { return httpPort; }
    // The game port of the second room.
    uint16_t RoomPort() const { return roomPort; }
    std::string AssetsUrl() const;
    std::vector<std::string> LogLines() const { return test::ReadLines(log); }
    // The reports the server received, as "PATH VALUE" without the client number.
    std::vector<std::string> Reports() const;
    test::ChildProcess& Process() { return *process; }

private:
    std::filesystem::path log;
    std::unique_ptr<test::ChildProcess> process;
    uint16_t port = 0;
    uint16_t httpPort = 0;
    uint16_t roomPort = 0;
};

} // namespace norvash::e2e
