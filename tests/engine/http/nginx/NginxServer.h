#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace norvash::test {

// A real nginx from the system, started on a free loopback port with a generated
// configuration that serves a folder, and stopped when this object goes. Extra locations
// (for instance one that answers 500) are nginx configuration text added to the server block.
// Every request is logged, so tests can count what was asked for.
class NginxServer {
public:
    explicit NginxServer(std::filesystem::path docroot, std::string extraLocations = {});
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    int Port() const { return port_; }
    // The nginx process (one process, no workers of its own).
    pid_t Pid() const { return pid_; }
    // "http://127.0.0.1:PORT".
    std::string Origin() const;
    // How many requests for the exact URI (path and query) the server has received.
    int Requests(const std::string& uri) const;
    int TotalRequests() const;
    // The URIs of the requests received, in the order the server answered them.
    std::vector<std::string> RequestLog() const;
    // Forgets the requests counted so far.
    void ClearLog() const;
    // Requests(uri) once it has reached expected, or after two seconds; then a moment more, so
    // that a request beyond those expected shows too.
    int WaitRequests(const std::string& uri, int expected) const;
    // The server's serial numbers of the connections that carried the requests.
    std::set<std::string> Connections() const;

    // A fresh folder for test files (test::MakeTempFolder); the caller removes it.
    static std::filesystem::path MakeTempFolder(const std::string& tag);

private:
    bool TryStart(const std::string& extraLocations);
    std::filesystem::path docroot_;
    std::filesystem::path dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace norvash::test
