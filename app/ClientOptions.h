#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace norvash {

// The client's command line.
struct ClientOptions {
    struct Screenshot {
        double time = 0;
        std::string file;
    };

    std::optional<std::string> serverHost;
    uint16_t serverPort = 0;
    std::optional<std::string> assetsUrl;
    std::optional<std::string> dataDir;
    std::optional<std::string> resourcesDir;
    bool headless = false;
    std::optional<std::pair<int, int>> size;
    std::optional<double> fixedStep;
    std::optional<double> exitAfter;
    std::optional<std::string> inputScript;
    // A server script (ServerScript): commands in the game server's terms, run in order.
    std::optional<std::string> serverScript;
    std::vector<Screenshot> screenshots;
    std::optional<std::string> logFile;
    std::optional<std::string> micFile;
    std::optional<std::string> audioOutFile;
    // Play the recorded files of this folder instead of connecting ("packets" for --replay alone).
    std::optional<std::string> replayDir;
    // Record the live session into this folder.
    std::optional<std::string> recordDir;
    // Open the inspector from the start (F12 opens and closes it at any time).
    bool inspect = false;
    // Write every frame of both directions to this file as JSON lines.
    std::optional<std::string> transcriptFile;

    // What parsing decided: run with these options, or exit at once with a status after
    // printing text (help, the version, or one line saying what was wrong).
    struct Exit {
        int status;
        std::string text;
    };
    static std::variant<ClientOptions, Exit> Parse(int argc, const char* const* argv);
};

} // namespace norvash
