#pragma once

#include "app/ServerScript.h"
#include "core/SentGUIObserver.h"
#include "engine/loop/FramePlatform.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace norvash {

// Runs a server script (ServerScript) in the frame loop. It stands between the loop and the
// platform: right after the platform has turned the frame's events into the input state, it
// advances the script's current command, so that the pointer, keys and text it feeds go the
// same way as a user's, before the UI and the world see the frame. It watches the GUI changes
// that Main sends and, for expect-log, the log.
//
// Waits end when their condition holds or when their seconds have passed on both the client's
// real-time clock and the wall clock: in fixed-step mode the client's clocks run far ahead of
// a server in another process, and a timeout must still mean that the server was too slow.
// sleep and hold count the game clock.
//
// A command that times out or an expectation that fails prints one line on standard error
// naming the script's line, the command and what was there instead, writes a screenshot
// beside the script (FILE.fail.png) and ends the loop; the exit status is then 4. quit ends the
// loop with status 0. When the loop ends for another reason while a command is still running
// (the link was lost, --exit-after, the window closed), that command has failed too.
class ScriptRunner : public FramePlatform, public SentGUIObserver {
public:
    static constexpr int kFailedStatus = 4;

    // Writes the frame drawn last to a PNG file; false with error set when it cannot.
    using Screenshot = std::function<bool(const std::filesystem::path& file, std::string& error)>;

    explicit ScriptRunner(ServerScript script);
    ~ScriptRunner() override;
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Switches the log on and sends its lines to the script as well as to file (the command
    // line's --log: a path, or - for standard error; none to show them nowhere else). False
    // with error set when the file cannot be written.
    bool TakeLog(const std::optional<std::string>& file, std::string& error);
    bool ReadsLog() const { return script_.ReadsLog(); }

    // The platform it stands in front of (make the runner the loop's platform then), and how it
    // takes screenshots.
    void Attach(FramePlatform& platform, Screenshot screenshot);

    bool PollEvents() override;
    void Draw() override { platform_->Draw(); }
    double Now() override { return platform_->Now(); }
    void Sleep(double seconds) override { platform_->Sleep(seconds); }

    void OnSentGUI(const std::string& key, const Value& value) override;
    void OnLogLine(std::string_view line);

    // After the loop has ended: the exit status, 0 or kFailedStatus.
    int Finish();
    // The failure's line as printed (without the program's name), empty while none.
    const std::string& Failure() const { return failure_; }
    bool Ended() const { return state_ != State::Running; }

private:
    enum class State { Running, Ended, Quit, Failed };
    enum class Step { Busy, Done, Failed };

    void Advance();
    Step Run(const ScriptCommand& c);
    Step Fail(const ScriptCommand& c, const std::string& what);
    bool TimedOut(double seconds) const;
    // Where the script's relative file names are.
    std::filesystem::path Beside(const std::string& file) const;

    ServerScript script_;
    FramePlatform* platform_ = nullptr;
    Screenshot screenshot_;
    State state_ = State::Running;
    size_t next_ = 0;
    // The current command: whether it has begun, how far it is, and when it began.
    bool begun_ = false;
    int phase_ = 0;
    double beganReal_ = 0;
    double beganGame_ = 0;
    double beganWall_ = 0;
    Vec2 pointer_;
    std::string failure_;

    // What was sent and logged and no expectation has claimed yet, oldest first; bounded.
    struct Sent {
        std::string key;
        std::string value;
    };
    std::deque<Sent> sent_;
    std::deque<std::string> logged_;
    std::FILE* logFile_ = nullptr;
    bool tookLog_ = false;
};

} // namespace norvash
