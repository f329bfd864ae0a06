#pragma once

#include "net/BaseConnection.h"
#include "net/RecordingFile.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace norvash {

// Records a live session into a folder, in the format that FileConnection replays: every frame
// the server sends goes into FOLDER/NAME, and every frame the client sends into
// FOLDER/sent/NAME, each with the game clock's time in whole milliseconds. One connection makes
// one pair of files; names are six-digit numbers counting up from the highest one already in the
// folder, so that a reconnect's files come after the ones before it in the sorted listing and
// no earlier recording is overwritten. The files are made when the first frame arrives: a
// connection that received nothing leaves no file (what it sent waits in memory until then).
// The received file begins with an empty `time` frame (a type the client ignores) stamped when
// the link was opened, so that a replay waits for the server's first frame as long as the live
// session did.
//
// A file that cannot be written stops the recording of that connection, with one error line;
// the session itself goes on.
class Recorder {
public:
    // The folder to record into; recording is on while it is set.
    static inline std::optional<std::filesystem::path> folder;

    // Opens a link as TCP::CreateConnection does. While a folder is set, the handler and the
    // returned connection are wrapped so that both directions are recorded.
    static std::shared_ptr<BaseConnection> CreateConnection(
        const std::string& host, int32_t port, PacketHandler action);

    explicit Recorder(std::filesystem::path dir);

    // A frame received from the server, and a frame handed to the link (its length field
    // filled in), at the game clock's time now.
    void Received(std::span<const uint8_t> frame);
    void Sent(std::span<const uint8_t> frame);

    // The file of received frames, once there is one.
    const std::filesystem::path& File() const { return received_ ? received_->File() : none_; }

    // The number the next connection's files take (the highest number in dir, plus one).
    static int NextNumber(const std::filesystem::path& dir);
    static std::string FileName(int number);

private:
    bool Open();
    void Fail(const std::string& what);
    static int32_t Now();

    std::filesystem::path dir_;
    std::unique_ptr<RecordingWriter> received_;
    std::unique_ptr<RecordingWriter> sent_;
    // Frames sent before the first one was received, with their times.
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> pendingSent_;
    // The game clock when the link was opened.
    int32_t openedAt_ = 0;
    bool failed_ = false;
    std::filesystem::path none_;
};

} // namespace norvash
