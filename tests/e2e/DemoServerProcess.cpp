/*
 * Starts the demo server on ports the system picks, learns them from its standard output, and
 * later reads its log for the tests. The constructor must see all three ports before the accessors
 * mean anything, so it throws otherwise.
 */
#include "tests/e2e/DemoServerProcess.h"

#include <regex>
#include <stdexcept>

namespace norvash::e2e {

namespace fs = std::filesystem;

fs::path DemoServerProcess::Binary()
{
    return test::BuiltProgram("tools/demo-server/norvash-demo-server");
}

DemoServerProcess::DemoServerProcess(const fs::path& folder)
    : log(folder / "server.log")
{
    fs::path out = folder / "server.out";
    process = std::make_unique<test::ChildProcess>(
        std::vector<std::string> { Binary().string(), "--port", "0", "--http-port", "0", "--log", log.string() }, out,
        folder / "server.err");
    // The second room's line is the last of the three the pattern below needs, so waiting for it
    // covers the others. The lambda captures nothing because WaitForText takes a plain function
    // pointer.
    bool ready = test::WaitForText(
        out, [](const std::string& text) { return text.find("Second room on") != std::string::npos; },
        std::chrono::seconds(10));
    if (!ready)
        throw std::runtime_error("the demo server did not start: " + test::ReadText(folder / "server.err"));
    // The matches point into text, which must therefore outlive m.
    std::smatch m;
    std::string text = test::ReadText(out);
    if (!std::regex_search(text, m,
            std::regex(R"(Game server on 127\.0\.0\.1:(\d+)\nAsset server on http://127\.0\.0\.1:(\d+)/norvash/.*\n)"
                       R"(Second room on 127\.0\.0\.1:(\d+))")))
        throw std::runtime_error("the demo server said: " + text);
    port = static_cast<uint16_t>(std::stoi(m[1]));
    httpPort = static_cast<uint16_t>(std::stoi(m[2]));
    roomPort = static_cast<uint16_t>(std::stoi(m[3]));
}

std::string DemoServerProcess::AssetsUrl() const
{
    return "http://127.0.0.1:" + std::to_string(httpPort) + "/norvash/";
}

// Keeps the log's order: "Report 3 login.name.text Ann" becomes "login.name.text Ann", and lines
// of other kinds are skipped.
std::vector<std::string> DemoServerProcess::Reports() const
{
    std::vector<std::string> reports;
    std::regex report(R"(^Report \d+ (.*)$)");
    for (const auto& line : LogLines()) {
        std::smatch m;
        if (std::regex_match(line, m, report))
            reports.push_back(m[1]);
    }
    return reports;
}

} // namespace norvash::e2e
