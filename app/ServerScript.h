#pragma once

#include "engine/core/Vec2.h"
#include "engine/input/KeyCode.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvash {

// One command of a server script (see ServerScript).
struct ScriptCommand {
    enum class Kind {
        Wait,
        WaitObject,
        Click,
        Hold,
        ClickObject,
        ClickAt,
        Drag,
        Type,
        Key,
        KeyDown,
        KeyUp,
        Sleep,
        Shot,
        ExpectSent,
        ExpectText,
        ExpectLog,
        Quit,
    };

    Kind kind = Kind::Quit;
    // The line number in the script, from 1, and the command as written (comment left out).
    int line = 0;
    std::string source;
    // A GUI key path, the text of expect-log, or the file of shot.
    std::string path;
    // The text to type or to find shown; the value of expect-sent when one is given.
    std::optional<std::string> text;
    uint32_t objectId = 0;
    KeyCode key = KeyCode::None;
    // The time a command waits, holds, drags or sleeps.
    double seconds = 0;
    // Screen pixels from the top left: click-at and the start of a drag; the end of a drag.
    Vec2 at;
    Vec2 to;
};

// A test script in the game server's own terms, run by the client's --script option: one
// command a line, each starting when the one before has finished. Words are separated by
// blanks; a word in double quotes may hold blanks, and \" and \\ stand for a quote and a
// backslash in it. A # at the start of a word, outside quotes, starts a comment. The text of
// type and expect-text is the rest of the line, or one quoted word.
//   wait PATH [SECONDS]            wait-object ID [SECONDS]
//   click PATH                     hold PATH SECONDS
//   click-object ID                click-at X Y               drag X1 Y1 X2 Y2 SECONDS
//   type PATH TEXT                 key NAME    key-down NAME  key-up NAME
//   sleep SECONDS                  shot FILE
//   expect-sent PATH [VALUE] [SECONDS]   expect-text PATH TEXT   expect-log TEXT [SECONDS]
//   quit
// In expect-sent, a last word that is an unquoted number is the seconds; quote a VALUE that
// looks like one.
class ServerScript {
public:
    // The time a command waits for when the script gives none.
    static constexpr double kDefaultSeconds = 10;

    // The script, or nothing with error set to "NAME:LINE: what is wrong".
    static std::optional<ServerScript> Parse(std::string_view text, std::string_view name, std::string& error);
    static std::optional<ServerScript> Load(const std::filesystem::path& path, std::string& error);

    const std::vector<ScriptCommand>& Commands() const { return commands_; }
    // Whether a command reads the log (which then has to be on).
    bool ReadsLog() const;
    // The script's file (empty for a parsed text), for the messages and the failure's screenshot.
    const std::filesystem::path& File() const { return file_; }

private:
    std::vector<ScriptCommand> commands_;
    std::filesystem::path file_;
};

} // namespace norvash
