#pragma once

#include "net/FrameObserver.h"
#include "net/PacketText.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace norvash {

// A transcript of a session: one JSON object a line for every frame in both directions, written
// and flushed as the frame goes by, so that a run that fails or is killed leaves a record up to
// its last frame. A line holds the game clock's time in whole milliseconds, the direction ("in"
// from the server, "out" to it), the type's name and the decoded payload, protocol values tagged
// with their kind (ValueForm::Tagged):
//
//   {"time":66,"dir":"in","type":"gui","key":"login","index":-1,"value":{"m":{"type":{"s":"Menu"}}}}
//
// A payload that does not read as its type's gets "error" instead of its fields. A received
// frame whose handling failed is followed by {"time":T,"dir":"in","type":NAME,"failed":"why"},
// and a lost link by {"time":T,"link":"lost"}. norvash-dump --json prints recordings in the same
// form.
//
// A file that cannot be written stops the transcript with one error line; the session goes on.
class Transcript : public FrameObserver {
public:
    using Fields = PacketText::Fields;

    ~Transcript() override;

    // Opens (replacing) the file; false when it cannot be made.
    bool Open(const std::filesystem::path& file);
    bool IsOpen() const { return file_ != nullptr; }
    void Close();

    // The line of one frame at a time in milliseconds. A frame shorter than its header is an
    // error line.
    static Fields FrameLine(int32_t time, PacketDirection direction, std::span<const uint8_t> frame);
    static std::string Text(const Fields& line);
    // "in" or "out".
    static const char* DirectionName(PacketDirection direction);
    // The game clock in whole milliseconds, as recordings stamp their frames.
    static int32_t Now();

    void OnFrame(PacketDirection direction, std::span<const uint8_t> frame) override;
    void OnFrameFailed(const std::string& error) override;
    void OnLinkLost() override;

private:
    void Write(const Fields& line);

    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    // The type of the last received frame, for its failure line.
    uint8_t lastReceivedType_ = 0;
};

} // namespace norvash
