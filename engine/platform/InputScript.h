#pragma once

#include "engine/input/InputEvent.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvash {

// Timed input events from a file, fed through the same path as a platform's own events so
// that a run can be scripted headless. One event per line, blank lines and lines starting
// with # skipped; T is seconds of the real-time clock since start-up:
//   T down X Y | T move X Y | T up X Y    the primary pointer, pixels from the top left
//   T key NAME down | T key NAME up       a key by its name
//   T text STRING                         text typed: the rest of the line
//   T wheel DY
// An event fires in the first frame whose real time is at least T.
class InputScript {
public:
    struct Timed {
        double time = 0;
        InputEvent event;
    };

    // The script, or nothing with error set to "NAME:LINE: what is wrong".
    static std::optional<InputScript> Parse(std::string_view text, std::string_view name, std::string& error);
    static std::optional<InputScript> Load(const std::filesystem::path& path, std::string& error);

    // Applies to Input every event not yet fired whose time is at most realTime.
    void Feed(double realTime);
    bool Finished() const { return next_ >= events_.size(); }
    const std::vector<Timed>& Events() const { return events_; }

private:
    std::vector<Timed> events_;
    size_t next_ = 0;
};

} // namespace norvash
