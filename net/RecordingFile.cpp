/*
 * Reads and writes recordings as alternating time stamps and frames. A caller of the reader must
 * keep that alternation, ReadTime first and then ReadFrame or SkipFrame, because nothing in the
 * bytes tells the two apart. All reads go forward through one stream and one running position.
 * Summarize makes such a pass with a reader of its own, while the writer turns each time and frame
 * into one record in the same byte order.
 */
#include "net/RecordingFile.h"

#include <algorithm>

namespace norvash {

namespace {

// Each byte is widened to unsigned before its shift, since shifting a high byte into the sign bit
// of an int is avoided that way.
int32_t Int32At(const uint8_t* p)
{
    return static_cast<int32_t>(
        uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

} // namespace

RecordingReader::RecordingReader(const std::filesystem::path& file)
    : in_(file, std::ios::binary)
{ }

size_t RecordingReader::ReadUpTo(uint8_t* out, size_t count)
{
    if (count == 0 || !in_)
        return 0;
    in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    // A short read still counts the bytes that came. It also leaves the stream failed, so later
    // calls return 0.
    size_t got = static_cast<size_t>(in_.gcount());
    position_ += got;
    return got;
}

RecordingReader::Result RecordingReader::ReadTime(int32_t& time)
{
    // Taken before reading, so after a truncated read Offset() names the start of the piece, while
    // position_ has moved past its partial bytes.
    offset_ = position_;
    uint8_t bytes[4];
    size_t got = ReadUpTo(bytes, 4);
    if (got == 0)
        return Result::End;
    if (got < 4)
        return Result::Truncated;
    time = Int32At(bytes);
    return Result::Ok;
}

RecordingReader::Result RecordingReader::ReadFrame(std::span<uint8_t> buffer, size_t& length)
{
    offset_ = position_;
    size_t got = ReadUpTo(buffer.data(), 4);
    if (got == 0)
        return Result::End;
    if (got < 4)
        return Result::Truncated;
    // Low byte first: 0x2C, 0x01 means 0x012C, so 300 payload bytes and a length of 304 with the
    // header.
    size_t payload = size_t(buffer[2]) | (size_t(buffer[3]) << 8);
    if (ReadUpTo(buffer.data() + 4, payload) < payload)
        return Result::Truncated;
    length = 4 + payload;
    return Result::Ok;
}

RecordingReader::Result RecordingReader::SkipFrame(uint8_t& type, size_t& length)
{
    offset_ = position_;
    uint8_t header[4];
    size_t got = ReadUpTo(header, 4);
    if (got == 0)
        return Result::End;
    if (got < 4)
        return Result::Truncated;
    type = header[1];
    size_t payload = size_t(header[2]) | (size_t(header[3]) << 8);
    if (payload > 0) {
        in_.ignore(static_cast<std::streamsize>(payload));
        size_t skipped = static_cast<size_t>(in_.gcount());
        position_ += skipped;
        if (skipped < payload)
            return Result::Truncated;
    }
    length = 4 + payload;
    return Result::Ok;
}

std::optional<RecordingReader::Summary> RecordingReader::Summarize(const std::filesystem::path& file)
{
    RecordingReader reader(file);
    Summary summary;
    if (!reader.IsOpen() || reader.ReadTime(summary.firstTime) != Result::Ok)
        return std::nullopt;
    summary.lastTime = summary.firstTime;
    while (true) {
        uint8_t type = 0;
        size_t length = 0;
        Result frame = reader.SkipFrame(type, length);
        if (frame != Result::Ok) {
            // A time stamp must be followed by its frame.
            summary.truncated = true;
            break;
        }
        ++summary.frames;
        int32_t next = 0;
        Result time = reader.ReadTime(next);
        if (time == Result::End)
            break;
        if (time == Result::Truncated) {
            summary.truncated = true;
            break;
        }
        // Stamps 0, 40, 25 give 40. The stamp counts before its frame is checked, so one whose
        // frame is cut off is included.
        summary.lastTime = std::max(summary.lastTime, next);
    }
    return summary;
}

RecordingWriter::RecordingWriter(const std::filesystem::path& file)
    : file_(file)
    , out_(file, std::ios::binary | std::ios::trunc)
{ }

bool RecordingWriter::Write(int32_t time, std::span<const uint8_t> frame)
{
    if (!IsOpen())
        return false;
    // One buffer, one write and one flush per record, so that the file never ends inside a
    // record unless the system itself failed mid-write.
    record_.clear();
    // Unsigned, so a negative time splits into plain bytes that Int32At restores: -2 is written as
    // FE FF FF FF.
    const uint32_t t = static_cast<uint32_t>(time);
    for (int shift = 0; shift < 32; shift += 8)
        record_.push_back(static_cast<char>((t >> shift) & 0xFF));
    record_.append(reinterpret_cast<const char*>(frame.data()), frame.size());
    out_.write(record_.data(), static_cast<std::streamsize>(record_.size()));
    out_.flush();
    return out_.good();
}

} // namespace norvash
