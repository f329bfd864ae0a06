// MP3 decoding of a byte span through libmpg123's feed interface, as 32-bit floats; the library
// is opened at the first MP3 clip (AudioCodecs).
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioCodecs.h"
#include "engine/audio/Mpg123Api.h"

#include <memory>

namespace norvash {

AudioClip::Result AudioClip::DecodeMp3(std::span<const uint8_t> bytes, std::string name)
{
    std::string unavailable;
    const Mpg123Api* mpg = AudioCodecs::Mpg123(&unavailable);
    if (!mpg)
        return { nullptr, "MP3 decoder unavailable: " + unavailable };
    int error = MPG123_OK;
    auto deleteHandle = [mpg](mpg123_handle* handle) { mpg->delete_handle(handle); };
    std::unique_ptr<mpg123_handle, decltype(deleteHandle)> handle(mpg->new_handle(nullptr, &error), deleteHandle);
    if (!handle)
        return { nullptr, std::string("the MP3 decoder did not start: ") + mpg->plain_strerror(error) };
    mpg123_handle* mh = handle.get();
    // Gapless: the encoder's delay and padding, told by the LAME tag, are not played.
    mpg->param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // Float output at whatever rate and channel count the stream has.
    mpg->format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg->rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg->format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg->open_feed(mh) != MPG123_OK)
        return { nullptr, std::string("the MP3 decoder did not open: ") + mpg->strerror(mh) };
    // Knowing where the stream ends lets the decoder drop the encoder's padding there too.
    mpg->set_filesize(mh, static_cast<off_t>(bytes.size()));

    long rate = 0;
    int channels = 0;
    std::vector<float> samples;
    std::vector<unsigned char> chunk(64 * 1024);
    size_t fed = 0;
    bool failed = false;
    for (;;) {
        size_t done = 0;
        int result = mpg->read(mh, chunk.data(), chunk.size(), &done);
        if (result == MPG123_NEW_FORMAT) {
            long newRate = 0;
            int newChannels = 0, encoding = 0;
            mpg->getformat(mh, &newRate, &newChannels, &encoding);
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
            if (mpg->feed(mh, bytes.data() + fed, n) != MPG123_OK) {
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
