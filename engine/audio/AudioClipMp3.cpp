// MP3 decoding of a byte span through libmpg123's feed interface, as 32-bit floats.
#include "engine/audio/AudioClip.h"

#include <mpg123.h>

#include <memory>
#include <mutex>

namespace norvash {

namespace {

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};

bool InitLibrary()
{
    // mpg123_init is needed by older libraries and harmless on newer ones; once is enough.
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = mpg123_init() == MPG123_OK; });
    return ok;
}

} // namespace

AudioClip::Result AudioClip::DecodeMp3(std::span<const uint8_t> bytes, std::string name)
{
    if (!InitLibrary())
        return { nullptr, "the MP3 decoder did not start" };
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, &error));
    if (!handle)
        return { nullptr, std::string("the MP3 decoder did not start: ") + mpg123_plain_strerror(error) };
    mpg123_handle* mh = handle.get();
    // Gapless: the encoder's delay and padding, told by the LAME tag, are not played.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // Float output at whatever rate and channel count the stream has.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open_feed(mh) != MPG123_OK)
        return { nullptr, std::string("the MP3 decoder did not open: ") + mpg123_strerror(mh) };
    // Knowing where the stream ends lets the decoder drop the encoder's padding there too.
    mpg123_set_filesize(mh, static_cast<off_t>(bytes.size()));

    long rate = 0;
    int channels = 0;
    std::vector<float> samples;
    std::vector<unsigned char> chunk(64 * 1024);
    size_t fed = 0;
    bool failed = false;
    for (;;) {
        size_t done = 0;
        int result = mpg123_read(mh, chunk.data(), chunk.size(), &done);
        if (result == MPG123_NEW_FORMAT) {
            long newRate = 0;
            int newChannels = 0, encoding = 0;
            mpg123_getformat(mh, &newRate, &newChannels, &encoding);
            // A stream that changes its layout midway keeps its first one.
            if (channels != 0 && (newChannels != channels || newRate != rate)) {
                failed = true;
                break;
            }
            rate = newRate;
            channels = newChannels;
        }
        if (done > 0 && channels > 0) {
            const float* f = reinterpret_cast<const float*>(chunk.data());
            samples.insert(samples.end(), f, f + done / sizeof(float));
        }
        if (result == MPG123_NEED_MORE) {
            if (fed >= bytes.size())
                break;
            size_t n = std::min<size_t>(bytes.size() - fed, 256 * 1024);
            if (mpg123_feed(mh, bytes.data() + fed, n) != MPG123_OK) {
                failed = true;
                break;
            }
            fed += n;
        } else if (result == MPG123_DONE) {
            break;
        } else if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
            failed = true;
            break;
        }
    }
    if (channels < 1 || rate < 1 || (failed && samples.empty()))
        return { nullptr, "no MP3 audio frames found" };
    samples.resize(samples.size() - samples.size() % static_cast<size_t>(channels));
    if (samples.empty())
        return { nullptr, "no MP3 audio frames found" };
    return { std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, static_cast<int>(rate)), {} };
}

} // namespace norvash
