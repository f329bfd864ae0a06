/*
 * Converts floats to 16-bit samples and appends them after a 44-byte header that at first
 * describes an empty file. Write counts samples in floatsWritten_ and sets dirty_; Flush goes back
 * to patch the two size fields from that count, and Close flushes before closing. Open closes an
 * earlier file first, so one writer can serve several files in turn.
 */
#include "engine/audio/WavWriter.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace norvash {

namespace {

// Stores the low byte first, as RIFF requires, whatever the host's byte order.
void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// RIFF sizes are 32-bit: a longer run stops growing the file rather than writing a broken one.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

} // namespace

WavWriter::~WavWriter()
{
    Close();
}

bool WavWriter::Open(const std::string& path, int frequency, int channels, std::string* error)
{
    Close();
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        if (error)
            *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // At least 1, because SamplesWritten divides by it.
    channels_ = channels < 1 ? 1 : channels;
    floatsWritten_ = 0;
    uint8_t header[44] = {};
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 36 more header bytes, and no data yet.
    PutU32(header + 4, 36);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutU32(header + 16, 16);
    PutU16(header + 20, 1);
    PutU16(header + 22, static_cast<uint16_t>(channels_));
    PutU32(header + 24, static_cast<uint32_t>(frequency));
    // Two bytes a sample: 44100 Hz with 2 channels gives 176400 bytes a second and, in the next
    // field, 4 bytes a frame.
    PutU32(header + 28, static_cast<uint32_t>(frequency * channels_ * 2));
    PutU16(header + 32, static_cast<uint16_t>(channels_ * 2));
    PutU16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    PutU32(header + 40, 0);
    if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) {
        if (error)
            *error = "cannot write " + path + ": " + std::strerror(errno);
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    std::fflush(file_);
    return true;
}

void WavWriter::Write(std::span<const float> interleaved)
{
    if (!file_ || interleaved.empty())
        return;
    // Counted in samples of two bytes; floats beyond this room are dropped.
    uint64_t room = (kMaxDataBytes - floatsWritten_ * 2) / 2;
    size_t n = interleaved.size() < room ? interleaved.size() : static_cast<size_t>(room);
    pcm_.resize(n * 2);
    for (size_t i = 0; i < n; ++i) {
        float v = interleaved[i];
        // NaN alone differs from itself. It is replaced before the clamp, whose comparisons it
        // would pass through unchanged.
        if (!(v == v))
            v = 0;
        v = v > 1 ? 1 : v < -1 ? -1 : v;
        // The factor keeps both ends within int16_t: 1 becomes 32767 and -1 becomes -32767.
        auto s = static_cast<int16_t>(std::lrint(v * 32767.0f));
        PutU16(pcm_.data() + 2 * i, static_cast<uint16_t>(s));
    }
    // Adds what fwrite accepted, not what was offered, so a short write does not inflate the
    // sizes.
    floatsWritten_ += std::fwrite(pcm_.data(), 2, n, file_);
    dirty_ = true;
}

void WavWriter::Flush()
{
    if (!file_ || !dirty_)
        return;
    auto dataBytes = static_cast<uint32_t>(floatsWritten_ * 2);
    uint8_t size[4];
    std::fflush(file_);
    long end = std::ftell(file_);
    PutU32(size, 36 + dataBytes);
    std::fseek(file_, 4, SEEK_SET);
    std::fwrite(size, 1, 4, file_);
    PutU32(size, dataBytes);
    std::fseek(file_, 40, SEEK_SET);
    std::fwrite(size, 1, 4, file_);
    // Without this the next Write would start at byte 44 and overwrite the first samples.
    std::fseek(file_, end, SEEK_SET);
    std::fflush(file_);
    dirty_ = false;
}

void WavWriter::Close()
{
    if (!file_)
        return;
    dirty_ = true;
    Flush();
    std::fclose(file_);
    file_ = nullptr;
}

} // namespace norvash
