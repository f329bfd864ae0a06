/*
 * Holds sound as interleaved floats and fills it from code, from bytes in memory or from a file.
 * Load reads the whole file and passes it to Decode, which picks a decoder by the ending of the
 * name alone. Failures come back as a Result with a null clip and an error text. Both constructors
 * keep the number of floats a multiple of the channel count, so the data consists of whole frames.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace norvash {

namespace {

// Reads the low byte first whatever the machine's byte order: 44 AC 00 00 gives 44100. The top
// byte is cast before the shift because 0x80 or more shifted by 24 does not fit an int.
uint32_t ReadU32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool EndsWithNoCase(std::string_view text, std::string_view ending)
{
    if (text.size() < ending.size())
        return false;
    return std::equal(
        ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
}

AudioClip::Result Fail(std::string error)
{
    return { nullptr, std::move(error) };
}

} // namespace

// The length counts samples per channel: 100 at two channels allocates 200 silent floats.
// channels_ has to be declared before data_, whose size is computed from it.
AudioClip::AudioClip(std::string name, int lengthSamples, int channels, int frequency)
    : name_(std::move(name))
    , channels_(std::max(channels, 1))
    , frequency_(std::max(frequency, 1))
    , data_(static_cast<size_t>(std::max(lengthSamples, 0)) * static_cast<size_t>(channels_), 0.0f)
{ }

AudioClip::AudioClip(std::string name, std::vector<float> interleaved, int channels, int frequency)
    : name_(std::move(name))
    , channels_(std::max(channels, 1))
    , frequency_(std::max(frequency, 1))
    , data_(std::move(interleaved))
{
    // Cuts off an incomplete last frame: 7 floats at two channels become 6.
    data_.resize(data_.size() - data_.size() % static_cast<size_t>(channels_));
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency)
{
    return std::make_shared<AudioClip>(std::move(name), lengthSamples, channels, frequency);
}

// The offset counts frames, while the span and the result count floats: offset 100 at two channels
// starts at float 200. A negative offset counts as 0. Input that would run past the end is left
// out, not wrapped, and the return value tells how much was copied.
size_t AudioClip::SetData(std::span<const float> interleaved, int offsetSamples)
{
    size_t start = static_cast<size_t>(std::max(offsetSamples, 0)) * static_cast<size_t>(channels_);
    if (start >= data_.size())
        return 0;
    size_t n = std::min(interleaved.size(), data_.size() - start);
    std::copy_n(interleaved.begin(), n, data_.begin() + static_cast<std::ptrdiff_t>(start));
    return n;
}

size_t AudioClip::GetData(std::span<float> interleaved, int offsetSamples) const
{
    size_t start = static_cast<size_t>(std::max(offsetSamples, 0)) * static_cast<size_t>(channels_);
    if (start >= data_.size())
        return 0;
    size_t n = std::min(interleaved.size(), data_.size() - start);
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(start), n, interleaved.begin());
    return n;
}

AudioClip::Result AudioClip::Decode(std::string_view name, std::span<const uint8_t> bytes)
{
    if (EndsWithNoCase(name, ".ogg"))
        return DecodeOgg(bytes, std::string(name));
    if (EndsWithNoCase(name, ".mp3"))
        return DecodeMp3(bytes, std::string(name));
    if (EndsWithNoCase(name, ".wav"))
        return DecodeWav(bytes, std::string(name));
    return Fail("not a known sound file ending: " + std::string(name));
}

AudioClip::Result AudioClip::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail("cannot open " + path);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return Fail("cannot read " + path);
    Result result = Decode(path, bytes);
    if (!result)
        result.error = path + ": " + result.error;
    return result;
}

// Walks the chunks up to the first data chunk, so the format chunk has to come before it; other
// kinds are skipped. An empty data chunk still yields a clip, with no samples.
AudioClip::Result AudioClip::DecodeWav(std::span<const uint8_t> bytes, std::string name)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return Fail("not a RIFF WAVE file");

    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    std::span<const uint8_t> data;
    bool haveData = false;

    size_t at = 12;
    while (at + 8 <= bytes.size() && !haveData) {
        const uint8_t* chunk = bytes.data() + at;
        size_t size = ReadU32(chunk + 4);
        size_t bodyStart = at + 8;
        size_t available = bytes.size() - bodyStart;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || size > available)
                return Fail("broken format chunk");
            const uint8_t* f = chunk + 8;
            format = ReadU16(f);
            channels = ReadU16(f + 2);
            rate = ReadU32(f + 4);
            bits = ReadU16(f + 14);
            // The extensible form keeps the actual format code at bytes 24 and 25 of the chunk
            // body, hence the minimum of 26.
            if (format == 0xFFFE) {
                if (size < 26)
                    return Fail("broken extensible format chunk");
                format = ReadU16(f + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data size past the end (a truncated file, or a stream whose header was never
            // finished) takes what is there.
            data = bytes.subspan(bodyStart, std::min(size, available));
            haveData = true;
            break;
        }
        if (size > available)
            break;
        // An odd-sized body is followed by one padding byte: 5 bytes starting at 20 put the next
        // chunk at 26.
        at = bodyStart + size + (size & 1);
    }
    if (!haveFormat)
        return Fail("no format chunk");
    if (!haveData)
        return Fail("no data chunk");
    // At least one channel is needed for the remainder taken below, and the upper limit lets the
    // rate fit an int.
    if (channels < 1 || channels > 64 || rate < 1 || rate > 1'000'000)
        return Fail("unsupported channel count or rate");

    bool isFloat = format == 3;
    if (!(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32))
        && !(isFloat && (bits == 32 || bits == 64)))
        return Fail("unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) + " bits");

    // Only whole frames are kept: 11 bytes of 16-bit stereo hold 5 values, cut to 4. The format
    // check above rules out a width of 0.
    size_t width = static_cast<size_t>(bits / 8);
    size_t count = data.size() / width;
    count -= count % static_cast<size_t>(channels);
    std::vector<float> samples(count);
    const uint8_t* p = data.data();
    for (size_t i = 0; i < count; ++i, p += width) {
        float v;
        if (isFloat && bits == 32) {
            uint32_t u = ReadU32(p);
            std::memcpy(&v, &u, 4);
        } else if (isFloat) {
            uint64_t u = ReadU32(p) | (static_cast<uint64_t>(ReadU32(p + 4)) << 32);
            double d;
            std::memcpy(&d, &u, 8);
            v = static_cast<float>(d);
        } else if (bits == 8) {
            // Eight-bit samples are unsigned around 128: 0 gives -1 and 128 gives 0.
            v = (static_cast<int>(p[0]) - 128) / 128.0f;
        } else if (bits == 16) {
            v = static_cast<int16_t>(ReadU16(p)) / 32768.0f;
        } else if (bits == 24) {
            // The three bytes fill the upper part of the int so that shifting right by 8 carries
            // the sign down: FF FF FF becomes -1, not 16777215.
            int32_t s = static_cast<int32_t>((p[0] << 8) | (p[1] << 16) | (static_cast<uint32_t>(p[2]) << 24)) >> 8;
            v = static_cast<float>(s) / 8388608.0f;
        } else {
            v = static_cast<float>(static_cast<int32_t>(ReadU32(p)) / 2147483648.0);
        }
        samples[i] = v;
    }
    return { std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, static_cast<int>(rate)), {} };
}

} // namespace norvash
