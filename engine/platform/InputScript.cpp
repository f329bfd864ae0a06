/*
 * Turns the text of an input script into events sorted by time and plays them into Input. Load
 * reads a file and passes its text to Parse, which has ParseLine read each line and gives up at
 * the first bad one. Feed then walks the sorted list with next_, which only moves forward, so an
 * event is applied once and a script is played through once.
 */
#include "engine/platform/InputScript.h"

#include "engine/core/ScriptLines.h"
#include "engine/input/Input.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace norvash {

namespace {

// Splits off the next blank-separated word of rest.
std::string_view NextWord(std::string_view& rest)
{
    size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        // From here on further calls return empty words, which Number rejects, so a missing
        // argument needs no check of its own.
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    size_t end = rest.find_first_of(" \t");
    std::string_view word = rest.substr(0, end);
    // Stops at the blank after the word, not past it; the text event relies on this to keep any
    // further blanks.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    return word;
}

std::optional<double> Number(std::string_view word)
{
    if (word.empty())
        return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be used up, so 1.5s is refused. from_chars also reads inf and nan, which
    // would break the time order or the coordinates, hence the isfinite test.
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool OnlyBlanks(std::string_view rest)
{
    return rest.find_first_not_of(" \t") == std::string_view::npos;
}

// One line's event, or an error message.
std::optional<InputScript::Timed> ParseLine(std::string_view line, std::string& error)
{
    std::string_view rest = line;
    auto time = Number(NextWord(rest));
    if (!time || *time < 0) {
        error = "expected a time in seconds (a number, at least 0) first";
        return std::nullopt;
    }
    InputScript::Timed timed;
    timed.time = *time;
    InputEvent& e = timed.event;
    std::string_view kind = NextWord(rest);
    if (kind == "down" || kind == "move" || kind == "up") {
        e.kind = kind == "down" ? InputEvent::Kind::PointerDown
            : kind == "move"    ? InputEvent::Kind::PointerMove
                                : InputEvent::Kind::PointerUp;
        // Each call takes one word off rest, so x must be read before y. Whatever is left over, as
        // in 'down 10 20 30', makes the line an error.
        auto x = Number(NextWord(rest));
        auto y = Number(NextWord(rest));
        if (!x || !y || !OnlyBlanks(rest)) {
            error = "expected '" + std::string(kind) + " X Y' with two numbers";
            return std::nullopt;
        }
        e.position = { static_cast<float>(*x), static_cast<float>(*y) };
    } else if (kind == "key") {
        std::string_view name = NextWord(rest);
        std::string_view state = NextWord(rest);
        auto code = Input::KeyFromName(name);
        // A name that maps to KeyCode::None is refused like an unknown one.
        if (!code || *code == KeyCode::None) {
            error = "unknown key name '" + std::string(name) + "'";
            return std::nullopt;
        }
        if ((state != "down" && state != "up") || !OnlyBlanks(rest)) {
            error = "expected 'key NAME down' or 'key NAME up'";
            return std::nullopt;
        }
        e.kind = state == "down" ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        e.key = *code;
    } else if (kind == "text") {
        // The text is what follows the one blank after the word.
        if (!rest.empty())
            rest.remove_prefix(1);
        // With two blanks after the word text, the second one belongs to the typed string; with
        // nothing after it, the event carries an empty string.
        e.kind = InputEvent::Kind::Text;
        e.text = std::string(rest);
    } else if (kind == "wheel") {
        auto dy = Number(NextWord(rest));
        if (!dy || !OnlyBlanks(rest)) {
            error = "expected 'wheel DY' with a number";
            return std::nullopt;
        }
        e.kind = InputEvent::Kind::Wheel;
        e.wheel = static_cast<float>(*dy);
    } else {
        error = "unknown event '" + std::string(kind) + "' (expected down, move, up, key, text or wheel)";
        return std::nullopt;
    }
    return timed;
}

} // namespace

std::optional<InputScript> InputScript::Parse(std::string_view text, std::string_view name, std::string& error)
{
    InputScript script;
    ScriptLines lines(text);
    std::string_view line;
    while (lines.Next(line)) {
        std::string message;
        auto timed = ParseLine(line, message);
        if (!timed) {
            // One bad line rejects the whole script; the events read so far are dropped.
            error = lines.Error(name, message);
            return std::nullopt;
        }
        script.events_.push_back(std::move(*timed));
    }
    // Lines need not be in time order; events of the same time keep their order.
    std::stable_sort(
        script.events_.begin(), script.events_.end(), [](const Timed& a, const Timed& b) { return a.time < b.time; });
    return script;
}

std::optional<InputScript> InputScript::Load(const std::filesystem::path& path, std::string& error)
{
    std::optional<std::string> text = ScriptLines::Read(path, error);
    if (!text)
        return std::nullopt;
    // The path serves as the name in error messages.
    return Parse(*text, path.string(), error);
}

void InputScript::Feed(double realTime)
{
    // Stopping at the first later event relies on the sort in Parse. With events at 1.00, 1.01 and
    // 1.30, a call with 1.02 applies the first two and leaves next_ at the third.
    while (next_ < events_.size() && events_[next_].time <= realTime)
        Input::Apply(events_[next_++].event);
}

} // namespace norvash
