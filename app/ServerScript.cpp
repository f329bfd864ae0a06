/*
 * Turns the text of a server script into an ordered list of commands, one per line that holds more
 * than blanks and a comment. ServerScript::Parse splits each line into words, looks the first one
 * up in a fixed table to get the command's kind, and lets LineParser fill in the arguments that
 * kind takes. The first line that does not fit ends the whole parse with an error, so a caller
 * gets a complete script or none. Load does the same for a file and remembers its path.
 */
#include "app/ServerScript.h"

#include "engine/core/ScriptLines.h"
#include "engine/input/Input.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace norvash {

namespace {

using Kind = ScriptCommand::Kind;

// One word of a line with its quotes and escapes already removed. quoted has to be kept apart
// because a quoted word is never taken as a number or as a command's name, whatever its text.
struct Word {
    std::string text;
    bool quoted = false;
    // Where the word starts in the line.
    size_t start = 0;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The words of a line up to its comment; false with error set for an unclosed quote. end is
// where the command ends (the comment's start, or the line's end), blanks before it left out.
bool SplitWords(std::string_view line, std::vector<Word>& words, size_t& end, std::string& error)
{
    size_t i = 0;
    end = line.size();
    while (true) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        // A # starts a comment only where a word could start; inside a word it is an ordinary
        // character, so a#b stays one word.
        if (line[i] == '#') {
            end = i;
            break;
        }
        Word word;
        word.start = i;
        if (line[i] == '"') {
            word.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\'))
                    c = line[i++];
                word.text.push_back(c);
            }
            if (!closed) {
                error = "a quoted word is not closed";
                return false;
            }
            // Text stuck to the closing quote, as in "ab"c, is refused rather than joined or
            // split. A comment may follow the quote directly.
            if (i < line.size() && !IsBlank(line[i]) && line[i] != '#') {
                error = "a quoted word must end at a blank";
                return false;
            }
        } else {
            while (i < line.size() && !IsBlank(line[i]))
                word.text.push_back(line[i++]);
        }
        words.push_back(std::move(word));
    }
    // Unquoted text is later cut from the line up to end, so the blanks before a comment must go:
    // in 'click A  # x' end moves back from 9 to 7.
    while (end > 0 && IsBlank(line[end - 1]))
        --end;
    return true;
}

// The whole word must be a finite number: 5s is refused because characters are left over, and inf
// and nan, which from_chars accepts, are refused by isfinite. A leading + is refused too. Quoting
// a word keeps it from being a number, which ExpectSent relies on.
std::optional<double> Number(const Word& word)
{
    if (word.quoted || word.text.empty())
        return std::nullopt;
    double value = 0;
    const char* first = word.text.data();
    const char* last = first + word.text.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Decimal digits only: from_chars takes no minus sign for an unsigned type, and a value above
// 4294967295 fails as out of range instead of wrapping.
std::optional<uint32_t> ObjectId(const Word& word)
{
    uint32_t value = 0;
    const char* first = word.text.data();
    const char* last = first + word.text.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (word.text.empty() || ec != std::errc() || ptr != last)
        return std::nullopt;
    return value;
}

// A command's name in a script and what it does.
struct CommandName {
    std::string_view name;
    Kind kind;
};

// Names are matched exactly, including case. A kind without an entry here cannot be written in a
// script.
constexpr CommandName kCommands[] = {
    { "wait", Kind::Wait },
    { "wait-object", Kind::WaitObject },
    { "click", Kind::Click },
    { "hold", Kind::Hold },
    { "click-object", Kind::ClickObject },
    { "click-at", Kind::ClickAt },
    { "drag", Kind::Drag },
    { "type", Kind::Type },
    { "key", Kind::Key },
    { "key-down", Kind::KeyDown },
    { "key-up", Kind::KeyUp },
    { "sleep", Kind::Sleep },
    { "shot", Kind::Shot },
    { "expect-sent", Kind::ExpectSent },
    { "expect-text", Kind::ExpectText },
    { "expect-log", Kind::ExpectLog },
    { "quit", Kind::Quit },
};

// Reads the words after the command's name into command; error set when they do not fit.
class LineParser {
public:
    // Keeps references and a view, not copies, so the line, the words and the command must outlive
    // the parser. The command's kind must be set already, since Parse switches on it.
    LineParser(std::string_view line, size_t end, const std::vector<Word>& words, ScriptCommand& command)
        : line_(line)
        , end_(end)
        , words_(words)
        , c_(command)
    { }

    // Shape comes first in each && chain because the readers after it index words_ without
    // checking that the word is there.
    bool Parse(std::string& error)
    {
        const std::string& name = words_[0].text;
        switch (c_.kind) {
        case Kind::Wait:
            return Shape(1, 2, "wait PATH [SECONDS]", error) && Path(1, error) && Seconds(2, true, error);
        case Kind::WaitObject:
            return Shape(1, 2, "wait-object ID [SECONDS]", error) && Id(1, error) && Seconds(2, true, error);
        case Kind::Click:
            return Shape(1, 1, "click PATH", error) && Path(1, error);
        case Kind::Hold:
            return Shape(2, 2, "hold PATH SECONDS", error) && Path(1, error) && Seconds(2, false, error);
        case Kind::ClickObject:
            return Shape(1, 1, "click-object ID", error) && Id(1, error);
        case Kind::ClickAt:
            return Shape(2, 2, "click-at X Y", error) && Pixel(1, c_.at, error);
        case Kind::Drag:
            return Shape(5, 5, "drag X1 Y1 X2 Y2 SECONDS", error) && Pixel(1, c_.at, error) && Pixel(3, c_.to, error)
                && Seconds(5, false, error);
        case Kind::Type:
        case Kind::ExpectText:
            // Three words are the name, the path and at least one word of text. There is no upper
            // limit, as unquoted text may run to the end of the line.
            if (words_.size() < 3) {
                error = "expected '" + name + " PATH TEXT'";
                return false;
            }
            // Empty text, written as "", is allowed for expect-text but not for type.
            return Path(1, error) && RestText(2, c_.kind == Kind::ExpectText, error);
        case Kind::Key:
        case Kind::KeyDown:
        case Kind::KeyUp:
            return Shape(1, 1, name + " NAME", error) && KeyName(1, error);
        case Kind::Sleep:
            return Shape(1, 1, "sleep SECONDS", error) && Seconds(1, false, error);
        case Kind::Shot:
            return Shape(1, 1, "shot FILE", error) && Given(1, "shot needs a file name", error);
        case Kind::ExpectSent:
            return ExpectSent(error);
        case Kind::ExpectLog:
            return Shape(1, 2, "expect-log TEXT [SECONDS]", error)
                && Given(1, "expect-log needs a text to look for", error) && Seconds(2, true, error);
        case Kind::Quit:
            return Shape(0, 0, "quit", error);
        }
        return false;
    }

private:
    bool Shape(size_t least, size_t most, const std::string& usage, std::string& error)
    {
        // The command's name is not counted. The subtraction cannot wrap, because lines without
        // words never reach the parser.
        size_t n = words_.size() - 1;
        if (n < least || n > most) {
            error = "expected '" + usage + "'";
            if (n > most && most > 0)
                error += "; put a word with blanks in double quotes";
            return false;
        }
        return true;
    }

    bool Path(size_t i, std::string& error)
    {
        c_.path = words_[i].text;
        // An unquoted word cannot hold blanks, but a quoted one can be empty or contain them, so
        // both are checked here.
        if (c_.path.empty() || c_.path.find_first_of(" \t") != std::string::npos) {
            error = "'" + c_.path + "' is not a key path";
            return false;
        }
        return true;
    }

    // Word i, which must not be empty, as the command's file or text; missing says what is not there.
    bool Given(size_t i, const char* missing, std::string& error)
    {
        // The text that expect-log looks for is stored in path as well, not in text.
        c_.path = words_[i].text;
        if (c_.path.empty()) {
            error = missing;
            return false;
        }
        return true;
    }

    // The seconds of word i: optional words give the default.
    bool Seconds(size_t i, bool optional, std::string& error)
    {
        c_.seconds = ServerScript::kDefaultSeconds;
        // This test must come before words_[i] is read. Callers that pass optional as false have
        // already made sure the word exists.
        if (i >= words_.size() && optional)
            return true;
        auto v = Number(words_[i]);
        if (!v || *v < 0) {
            error = "expected a number of seconds (at least 0), not '" + words_[i].text + "'";
            // A word with other characters than those of a number was probably meant as text.
            // 'expect-log link lost' reads lost as the seconds and gets the hint; a plain -3 does
            // not.
            if (optional && words_[i].text.find_first_not_of("0123456789.-+") != std::string::npos)
                error += "; put a text with blanks in double quotes";
            return false;
        }
        c_.seconds = *v;
        return true;
    }

    bool Id(size_t i, std::string& error)
    {
        auto id = ObjectId(words_[i]);
        if (!id) {
            error = "expected an object id (0 to 4294967295), not '" + words_[i].text + "'";
            return false;
        }
        c_.objectId = *id;
        return true;
    }

    // Reads words i and i + 1, so drag calls it with 1 and 3. Fractions and negative values are
    // accepted.
    bool Pixel(size_t i, Vec2& out, std::string& error)
    {
        auto x = Number(words_[i]);
        auto y = Number(words_[i + 1]);
        if (!x || !y) {
            error = "expected pixels X Y as numbers, not '" + words_[i].text + " " + words_[i + 1].text + "'";
            return false;
        }
        out = { static_cast<float>(*x), static_cast<float>(*y) };
        return true;
    }

    bool KeyName(size_t i, std::string& error)
    {
        auto code = Input::KeyFromName(words_[i].text);
        if (!code || *code == KeyCode::None) {
            error = "unknown key name '" + words_[i].text + "'";
            return false;
        }
        c_.key = *code;
        return true;
    }

    // The text from word i: one quoted word, or the rest of the line as written.
    bool RestText(size_t i, bool emptyAllowed, std::string& error)
    {
        // A quoted word gives its text with the escapes resolved. Unquoted text is cut from the
        // line itself, so inner runs of blanks and later quotes stay: 'type A x  "y" # z' gives x
        // "y".
        if (words_[i].quoted) {
            if (words_.size() > i + 1) {
                error = "a quoted text must be the last word";
                return false;
            }
            c_.text = words_[i].text;
        } else {
            c_.text = std::string(line_.substr(words_[i].start, end_ - words_[i].start));
        }
        if (c_.text->empty() && !emptyAllowed) {
            error = "nothing to type";
            return false;
        }
        return true;
    }

    bool ExpectSent(std::string& error)
    {
        if (!Shape(1, 3, "expect-sent PATH [VALUE] [SECONDS]", error) || !Path(1, error))
            return false;
        // Needed here because the forms with no seconds never call Seconds.
        c_.seconds = ServerScript::kDefaultSeconds;
        size_t rest = words_.size() - 2;
        // With two words the first is the value even if it looks like a number: 'expect-sent A 5
        // 2' expects the value 5 and sets 2 seconds.
        if (rest == 2) {
            c_.text = words_[2].text;
            return Seconds(3, false, error);
        }
        if (rest == 1) {
            // A single unquoted number is the seconds, so 'expect-sent A 5' leaves text unset,
            // while 'expect-sent A "5"' expects the value 5 with the default seconds. An unquoted
            // -5 counts as a number too and is refused as seconds.
            if (Number(words_[2]))
                return Seconds(2, false, error);
            c_.text = words_[2].text;
        }
        return true;
    }

    std::string_view line_;
    size_t end_;
    const std::vector<Word>& words_;
    ScriptCommand& c_;
};

} // namespace

// Commands keep the order of their lines. On failure error holds the message for the first bad
// line, and the commands read so far are dropped.
std::optional<ServerScript> ServerScript::Parse(std::string_view text, std::string_view name, std::string& error)
{
    ServerScript script;
    ScriptLines lines(text);
    std::string_view line;
    while (lines.Next(line)) {
        auto fail = [&](const std::string& message) {
            error = lines.Error(name, message);
            return std::nullopt;
        };
        std::vector<Word> words;
        size_t end = 0;
        std::string problem;
        if (!SplitWords(line, words, end, problem))
            return fail(problem);
        // A line of blanks and a comment holds no command.
        if (words.empty())
            continue;
        ScriptCommand command;
        command.line = lines.Number();
        size_t start = words[0].start;
        // An owned copy of the command as written, without the indentation and the comment.
        command.source = std::string(line.substr(start, end - start));
        const CommandName* known = nullptr;
        // A quoted first word is never looked up, so "quit" in quotes is reported as unknown.
        if (!words[0].quoted)
            for (const auto& c : kCommands)
                if (c.name == words[0].text)
                    known = &c;
        if (!known)
            return fail("unknown command '" + words[0].text + "'");
        command.kind = known->kind;
        if (!LineParser(line, end, words, command).Parse(problem))
            return fail(problem);
        script.commands_.push_back(std::move(command));
    }
    return script;
}

// The path serves as the name in error messages. file_ is set only here, after a successful parse;
// a script made by Parse alone does not get one.
std::optional<ServerScript> ServerScript::Load(const std::filesystem::path& path, std::string& error)
{
    std::optional<std::string> text = ScriptLines::Read(path, error);
    if (!text)
        return std::nullopt;
    auto script = Parse(*text, path.string(), error);
    if (script)
        script->file_ = path;
    return script;
}

// Tells from the commands alone whether the script needs the log, so it can be asked before
// anything runs.
bool ServerScript::ReadsLog() const
{
    for (const auto& c : commands_)
        if (c.kind == Kind::ExpectLog)
            return true;
    return false;
}

} // namespace norvash
