#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>

namespace norvash {

// The recorded packet file: a signed 32-bit time stamp t0 in milliseconds, then frame 0 as it
// travels on the link (mark, type, 16-bit little-endian payload length L, L payload bytes), then
// the time stamp of frame 1, frame 1, and so on; the file ends right after its last frame. So
// each record is a time stamp followed by its frame, and a file is a run of records.
//
// RecordingReader reads one file from start to end. Every read says whether it got what it
// asked for, found the file's end exactly where a record may end (End), or found the file
// ending part-way (Truncated); Offset() then names the byte where the broken piece begins.
class RecordingReader {
public:
    // The longest frame the length field can describe, header included.
    static constexpr size_t kMaxFrame = 4 + 0xFFFF;

    enum class Result { Ok, End, Truncated };

    explicit RecordingReader(const std::filesystem::path& file);

    bool IsOpen() const { return in_.is_open() && !in_.bad(); }
    // The next time stamp. End when the file ends before its first byte.
    Result ReadTime(int32_t& time);
    // The next frame into buffer (at least kMaxFrame bytes), its whole length into length. End
    // when the file ends before the first byte of the header.
    Result ReadFrame(std::span<uint8_t> buffer, size_t& length);
    // The next frame's header only, its payload skipped.
    Result SkipFrame(uint8_t& type, size_t& length);

    // The byte offset where the last read began.
    uint64_t Offset() const { return offset_; }

    // What a whole pass over a file finds, for showing a recording's length.
    struct Summary {
        int32_t firstTime = 0;
        // The highest time stamp; time stamps may go back, and such frames are due at once.
        int32_t lastTime = 0;
        size_t frames = 0;
        bool truncated = false;
    };
    // Reads the whole file; none when it cannot be opened or holds no first time stamp.
    static std::optional<Summary> Summarize(const std::filesystem::path& file);

private:
    // Reads up to count bytes; how many came.
    size_t ReadUpTo(uint8_t* out, size_t count);

    std::ifstream in_;
    uint64_t offset_ = 0;
    uint64_t position_ = 0;
};

// Appends records to a recorded packet file. Each record is written and flushed at once, in one
// piece, so that a client killed at any moment leaves a file that replays up to its last whole
// record.
class RecordingWriter {
public:
    // Creates (or empties) the file; IsOpen() tells whether that worked.
    explicit RecordingWriter(const std::filesystem::path& file);

    bool IsOpen() const { return out_.is_open() && out_.good(); }
    // Writes time and the frame (header included, its length field already filled in). False
    // when the file could not take it.
    bool Write(int32_t time, std::span<const uint8_t> frame);

    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    std::ofstream out_;
    std::string record_;
};

} // namespace norvash
