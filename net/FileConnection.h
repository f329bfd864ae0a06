#pragma once

#include "engine/scene/Component.h"
#include "net/BaseConnection.h"
#include "net/RecordingFile.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace norvash {

class SceneObject;

// A connection that plays recorded server traffic instead of talking to a server. When it
// wakes it opens the file at position index of the folder's listing (regular files only,
// sorted by name, so that a folder replays in the same order everywhere) and reads its first
// time stamp. Each frame it hands the handler every frame whose time stamp, counted from the
// first one, is due on the game clock since the file was opened, several in one frame if need
// be, from the unspecified endpoint 0.0.0.0:0; reconnect frames are read and skipped, so a
// replay never leaves for a live server. What the client sends is dropped.
//
// The end of the file, a file that ends part-way, a file that cannot be opened and an error
// escaping the handler all end the file alike: index moves on, the world registry is emptied
// and the scene is reloaded, and the new scene's connection plays the next file. When the
// listing has no file at index (an empty or missing folder, or every file played) the quit
// routine starts.
class FileConnection : public Component, public BaseConnection {
public:
    // What the replay asks of the client it runs in.
    struct Hooks {
        // The listing ran out.
        std::function<void()> quit;
        // Another file is about to be played: the world registry must be emptied.
        std::function<void()> clearWorld;
    };

    static constexpr int32_t kIdle = INT32_MAX;

    // The folder of recorded files; replay mode is on while it is set.
    static inline std::optional<std::filesystem::path> folder;
    // The position in the listing of the file to play; it survives scene reloads.
    static inline int index = 0;

    PacketHandler action;
    Hooks hooks;
    std::unique_ptr<RecordingReader> reader;
    double startFTime = 0;
    int32_t startTime = 0;
    int32_t nextTime = kIdle;
    // The frame being delivered: room for the longest frame the length field can describe.
    std::unique_ptr<uint8_t[]> packetData;

    FileConnection();
    ~FileConnection() override;

    // Adds a FileConnection to owner (the main controller's object) with this handler and these
    // hooks, and returns it. It opens its file as it wakes.
    static FileConnection& CreateConnection(SceneObject& owner, PacketHandler action, Hooks hooks);
    // The regular files of dir, sorted by name; empty when dir is missing or not a folder.
    static std::vector<std::filesystem::path> List(const std::filesystem::path& dir);

    void Send(OutPacket) override { }

    // Plays the current file again from its start: the same path as the end of a file, with
    // index left where it is.
    void Restart();

    // The file being played (empty when none), how far into it the game clock is, in seconds,
    // and its length in seconds (from its first to its highest time stamp).
    const std::filesystem::path& File() const { return file_; }
    double Position() const;
    double Length() const { return length_; }
    bool Playing() const { return nextTime != kIdle; }

    void Awake() override;
    void Update() override;

private:
    void Open();
    // The end of the current file, by scene reload; index moves on by step.
    void EndFile(int step);

    std::filesystem::path file_;
    double length_ = 0;
    // Where Position() stays once the file has ended.
    double endedAt_ = 0;
};

} // namespace norvash
