/*
 * Runs a private nginx for tests and reports its traffic by reading back its access log. The
 * constructor calls TryStart, which picks a port, writes a configuration into the server's own
 * temporary folder, forks nginx and polls until it accepts a connection. The counting methods keep
 * nothing in memory: each opens the log afresh and cuts lines of the form "URI status connection"
 * at their blanks, so the log format and that parsing must change together. The destructor stops
 * the process before it deletes the folder.
 */
#include "tests/engine/http/nginx/NginxServer.h"

#include "tests/support/TempFolder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace norvash::test {

namespace {

// Binding to port 0 makes the kernel choose an unused port, which getsockname then reads back in
// network byte order. The socket is closed again so that nginx can bind the number itself.
int FreeLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        throw std::runtime_error("no free loopback port");
    }
    close(fd);
    return ntohs(addr.sin_port);
}

// Probes with a real TCP connection that is closed at once. No request is sent, so a probe adds no
// URI to those the tests count.
bool Accepts(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

std::string NginxBinary()
{
    for (const char* candidate : { "/usr/sbin/nginx", "/usr/bin/nginx" })
        if (access(candidate, X_OK) == 0)
            return candidate;
    throw std::runtime_error("nginx is not installed (scripts/install-deps installs nginx-light)");
}

} // namespace

std::filesystem::path NginxServer::MakeTempFolder(const std::string& tag)
{
    return test::MakeTempFolder(tag);
}

// The docroot is made absolute because nginx resolves a relative root against its prefix, which is
// the temporary folder here, and not against the test's working directory.
NginxServer::NginxServer(std::filesystem::path docroot, std::string extraLocations)
    : docroot_(std::filesystem::absolute(docroot))
    , dir_(MakeTempFolder("nginx"))
{
    // Another process may take the chosen port before nginx binds it; then try another.
    for (int attempt = 0; attempt < 5; ++attempt)
        if (TryStart(extraLocations))
            return;
    throw std::runtime_error("nginx did not start; see " + (dir_ / "error.log").string());
}

bool NginxServer::TryStart(const std::string& extraLocations)
{
    // Each attempt takes a new port and rewrites the configuration, so nothing of a failed
    // attempt's port remains in it.
    port_ = FreeLoopbackPort();
    std::string d = dir_.string();
    std::ofstream conf(dir_ / "nginx.conf", std::ios::trunc);
    // With no daemon and no master process, the forked child is the server itself, so pid_ is the
    // process to signal and wait for. All paths nginx writes to lie in its own folder, which keeps
    // servers apart. The high keepalive_requests stops nginx from closing a busy connection, which
    // would add serial numbers to Connections().
    conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << d << "/nginx.pid;\nerror_log " << d << "/error.log warn;\n"
         << "events { worker_connections 4096; }\n"
         << "http {\n"
         << "  log_format plain '$request_uri $status $connection';\n"
         << "  access_log " << d << "/access.log plain;\n"
         << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
         << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
         << "  scgi_temp_path " << d << "/scgi;\n"
         << "  types { image/png png; image/jpeg jpg; audio/ogg ogg; audio/mpeg mp3; }\n"
         << "  default_type application/octet-stream;\n"
         << "  keepalive_requests 100000;\n"
         << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << docroot_.string() << ";\n"
         << extraLocations << "\n  }\n}\n";
    // Closing flushes the text to disk before nginx reads it.
    conf.close();

    // Looked up before the fork, so that a missing nginx throws in the test process and not in the
    // child.
    std::string binary = NginxBinary();
    pid_ = fork();
    if (pid_ == 0) {
        execl(binary.c_str(), binary.c_str(), "-p", d.c_str(), "-e", (d + "/error.log").c_str(), "-c",
            (d + "/nginx.conf").c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and stream buffers copied
        // from the test process, and the parent sees the child end.
        _exit(127);
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has been reaped, so its number must not be signalled or waited for again
            // by the destructor.
            pid_ = -1;
            return false;
        }
        if (Accepts(port_))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

NginxServer::~NginxServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Waits for the exit, so that no zombie is left and nginx no longer writes to the folder
        // removed next.
        waitpid(pid_, &status, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string NginxServer::Origin() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

// Compares the whole first field: the line "/a.txt?v=1 200 3" counts for "/a.txt?v=1" but not for
// "/a.txt". A log that cannot be opened gives 0.
int NginxServer::Requests(const std::string& uri) const
{
    std::ifstream log(dir_ / "access.log");
    std::string line;
    int count = 0;
    while (std::getline(log, line))
        if (line.substr(0, line.find(' ')) == uri)
            ++count;
    return count;
}

int NginxServer::WaitRequests(const std::string& uri, int expected) const
{
    // nginx logs a request just after sending its response, so a client may see the response
    // a moment before the line is written.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // With expected 0 the loop ends at once, and only the short wait below gives an unwanted
    // request time to show.
    while (Requests(uri) < expected && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Requests(uri);
}

// Takes the text after the last blank, "3" in "/a.txt 200 3". Requests sharing a connection merge
// into one entry, so the set's size shows how far connections were reused.
std::set<std::string> NginxServer::Connections() const
{
    std::ifstream log(dir_ / "access.log");
    std::string line;
    std::set<std::string> connections;
    while (std::getline(log, line))
        connections.insert(line.substr(line.rfind(' ') + 1));
    return connections;
}

void NginxServer::ClearLog() const
{
    // nginx appends to the log it holds open, so a truncated log simply starts again.
    std::filesystem::resize_file(dir_ / "access.log", 0);
}

std::vector<std::string> NginxServer::RequestLog() const
{
    std::ifstream log(dir_ / "access.log");
    std::string line;
    std::vector<std::string> uris;
    while (std::getline(log, line))
        uris.push_back(line.substr(0, line.find(' ')));
    return uris;
}

int NginxServer::TotalRequests() const
{
    std::ifstream log(dir_ / "access.log");
    std::string line;
    int count = 0;
    while (std::getline(log, line))
        ++count;
    return count;
}

} // namespace norvash::test
