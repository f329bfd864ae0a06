#include "app/ClientOptions.h"

#include "engine/platform/PlatformOptions.h"
#include "settings/PropsImpl.h"

#include <CLI/CLI.hpp>

#include <charconv>

namespace norvash {

namespace {

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "1.5" passes, while "1.5s" is refused although out already holds 1.5. It ignores the locale and
// takes no leading space or plus sign.
bool ParseNumber(const std::string& text, double& out)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// An empty text or a number too large for a long fails through ec, trailing characters through the
// pointer.
bool ParseInt(const std::string& text, long& out)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

} // namespace

std::variant<ClientOptions, ClientOptions::Exit> ClientOptions::Parse(int argc, const char* const* argv)
{
    ClientOptions o;
    CLI::App app { "Norvash: the thin client of a server-run 2D online game.", "norvash" };
    app.set_version_flag("--version", std::string("norvash ") + NORVASH_VERSION);
    app.footer("Defaults: the server is the stored one (at the first start " + PropsImpl::DefaultHost()
        + ":20202); the settings are kept in $XDG_CONFIG_HOME/norvash (~/.config/norvash); the built-in "
          "resources are found next to the program.\n"
          "Exit status: 0 a normal end (the window closed, --exit-after, the end of a replay), 1 the client could "
          "not start (no display, no resources, a data folder that cannot be written), 2 a bad command line or "
          "--script line, 3 the link to the server could not be made or was lost (one line on standard error "
          "says why), 4 a --script failed.\n"
          "Example: norvash --server 127.0.0.1:20202 --assets http://127.0.0.1:20280/norvash/");

    // An empty string here means that the option was not given; the checks below skip it.
    std::string server, size, fixedStep, exitAfter;
    std::vector<std::string> screenshots;
    app.add_option("--server", server, "Connect to HOST:PORT instead of the stored game server")
        ->type_name("HOST:PORT");
    app.add_option("--assets", o.assetsUrl, "Base URL of the asset server")->type_name("URL");
    app.add_option("--data-dir", o.dataDir, "Folder of the settings and the device identifier")->type_name("DIR");
    app.add_option("--resources", o.resourcesDir, "Folder of the built-in resources")->type_name("DIR");
    app.add_flag("--headless", o.headless, "No window and no audio device; draw off screen");
    app.add_option("--size", size, "Screen size in pixels")->type_name("WxH");
    app.add_option("--fixed-step", fixedStep, "Advance both clocks by exactly SEC each frame, without sleeping")
        ->type_name("SEC");
    app.add_option("--exit-after", exitAfter, "End after SEC seconds of the real-time clock")->type_name("SEC");
    app.add_option("--input", o.inputScript, "Scripted input file")->type_name("FILE");
    app.add_option("--script", o.serverScript,
           "Run a test script of waits, clicks and expectations (exit status 4 when it fails)")
        ->type_name("FILE");
    app.add_option("--screenshot", screenshots, "Write a PNG of the frame drawn at real time T (repeatable)")
        ->type_name("T:FILE");
    app.add_option("--log", o.logFile, "Keep the log on and write it to FILE, or - for standard error")
        ->type_name("FILE");
    app.add_option("--mic", o.micFile, "Take the microphone's samples from a WAV file")->type_name("FILE.wav");
    app.add_option("--audio-out", o.audioOutFile, "Write the mixed sound to a WAV file")->type_name("FILE.wav");
    std::string replay;
    // The folder may be left out, so the text alone cannot show whether --replay was given; the
    // option's count does.
    CLI::Option* replayOption
        = app.add_option(
                 "--replay", replay, "Play the recorded server frames of DIR (default: packets) instead of connecting")
              ->expected(0, 1)
              ->type_name("[DIR]");
    app.add_option("--record", o.recordDir, "Record the session's frames into DIR, in the replay format")
        ->type_name("DIR");
    app.add_flag("--inspect", o.inspect, "Open the inspector of packets, GUI nodes and world objects (F12)");
    app.add_option("--transcript", o.transcriptFile, "Write every frame of both directions to FILE, as JSON lines")
        ->type_name("FILE");

    // The order of the handlers matters: the help and version exceptions derive from ParseError,
    // and caught after it they would end with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return Exit { 0, app.help() };
    } catch (const CLI::CallForVersion&) {
        return Exit { 0, std::string("norvash ") + NORVASH_VERSION + "\n" };
    } catch (const CLI::ParseError& e) {
        return Exit { 2, std::string("norvash: ") + e.what() + "\n" };
    }
    auto bad = [](const std::string& what) { return Exit { 2, "norvash: " + what + "\n" }; };

    if (!server.empty()) {
        // The last colon splits the text, so a host may hold colons itself: "::1:20202" gives host
        // "::1" and port 20202.
        size_t colon = server.rfind(':');
        long port = 0;
        // The port is read as a long and checked before it is narrowed, so 70000 is refused rather
        // than wrapped into 16 bits.
        if (colon == std::string::npos || colon == 0 || !ParseInt(server.substr(colon + 1), port) || port < 1
            || port > 65535)
            return bad("--server needs HOST:PORT with a port from 1 to 65535, not '" + server + "'");
        o.serverHost = server.substr(0, colon);
        o.serverPort = static_cast<uint16_t>(port);
    }
    if (!size.empty()) {
        auto pixels = PlatformOptions::ParseScreenSize(size);
        if (!pixels)
            return bad("--size needs WxH in pixels (16 to 16384 each), not '" + size + "'");
        o.size = std::pair { static_cast<int>(pixels->x), static_cast<int>(pixels->y) };
    }
    if (!fixedStep.empty()) {
        double step = 0;
        // Written as a negated comparison so that "nan", which from_chars accepts, is refused too.
        // A step above 10 seconds is refused as well.
        if (!ParseNumber(fixedStep, step) || !(step > 0) || step > 10)
            return bad("--fixed-step needs a number of seconds above 0, not '" + fixedStep + "'");
        o.fixedStep = step;
    }
    if (!exitAfter.empty()) {
        double seconds = 0;
        // Zero is allowed here, unlike for the step; NaN fails the comparison.
        if (!ParseNumber(exitAfter, seconds) || !(seconds >= 0))
            return bad("--exit-after needs a number of seconds, not '" + exitAfter + "'");
        o.exitAfter = seconds;
    }
    if (replayOption->count() > 0) {
        o.replayDir = replay.empty() ? std::string("packets") : replay;
        if (o.recordDir)
            return bad("--record records a live session; it cannot be used with --replay");
    }
    if (o.recordDir && o.recordDir->empty())
        return bad("--record needs a folder");
    if (o.transcriptFile && o.transcriptFile->empty())
        return bad("--transcript needs a file");
    for (const auto& s : screenshots) {
        // The first colon splits, so the file name may hold more of them: "2.5:shots/a:b.png" is
        // time 2.5 and file "shots/a:b.png".
        size_t colon = s.find(':');
        double t = 0;
        if (colon == std::string::npos || !ParseNumber(s.substr(0, colon), t) || t < 0 || colon + 1 == s.size())
            return bad("--screenshot needs T:FILE, not '" + s + "'");
        o.screenshots.push_back({ t, s.substr(colon + 1) });
    }
    return o;
}

} // namespace norvash
