// Ogg Vorbis decoding of a byte span through libvorbisfile's callback interface, the library
// opened at the first Ogg clip (AudioCodecs).
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioCodecs.h"
#include "engine/audio/VorbisFileApi.h"

#include <algorithm>
#include <cstring>

namespace norvash {

namespace {

struct MemoryReader {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};

size_t ReadCallback(void* out, size_t size, size_t count, void* source)
{
    auto& reader = *static_cast<MemoryReader*>(source);
    if (size == 0)
        return 0;
    size_t items = std::min(count, (reader.bytes.size() - reader.at) / size);
    if (items == 0)
        return 0;
    std::memcpy(out, reader.bytes.data() + reader.at, items * size);
    reader.at += items * size;
    return items;
}

std::string OpenError(int code)
{
    switch (code) {
    case OV_ENOTVORBIS:
        return "not Ogg Vorbis data";
    case OV_EBADHEADER:
        return "broken Vorbis header";
    case OV_EVERSION:
        return "unsupported Vorbis version";
    case OV_EREAD:
        return "read error";
    default:
        return "not a valid Ogg Vorbis stream (" + std::to_string(code) + ")";
    }
}

} // namespace

AudioClip::Result AudioClip::DecodeOgg(std::span<const uint8_t> bytes, std::string name)
{
    std::string unavailable;
    const VorbisFileApi* ov = AudioCodecs::VorbisFile(&unavailable);
    if (!ov)
        return { nullptr, "Ogg Vorbis decoder unavailable: " + unavailable };
    MemoryReader reader { bytes };
    // Opened as a stream, without seeking: a seekable open looks for the last page first and
    // refuses a download that was cut short, where a stream plays what arrived.
    ov_callbacks callbacks { ReadCallback, nullptr, nullptr, nullptr };
    OggVorbis_File file;
    int opened = ov->open_callbacks(&reader, &file, nullptr, 0, callbacks);
    if (opened != 0)
        return { nullptr, OpenError(opened) };

    const vorbis_info* info = ov->info(&file, -1);
    int channels = info ? info->channels : 0;
    long rate = info ? info->rate : 0;
    if (channels < 1 || channels > 255 || rate < 1) {
        ov->clear(&file);
        return { nullptr, "unsupported channel count or rate" };
    }

    std::vector<float> samples;
    int section = 0;
    bool broken = false;
    for (;;) {
        float** pcm = nullptr;
        long got = ov->read_float(&file, &pcm, 4096, &section);
        if (got == 0)
            break;
        if (got == OV_HOLE)
            continue; // A gap in the stream: the decoder resynchronises on the next page.
        if (got < 0) {
            broken = true;
            break;
        }
        // A chained stream may change its channel count; only the first layout is kept.
        const vorbis_info* now = ov->info(&file, section);
        if (!now || now->channels != channels) {
            broken = true;
            break;
        }
        for (long i = 0; i < got; ++i)
            for (int c = 0; c < channels; ++c)
                samples.push_back(pcm[c][i]);
    }
    ov->clear(&file);
    if (broken && samples.empty())
        return { nullptr, "broken Ogg Vorbis audio data" };
    return { std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, static_cast<int>(rate)), {} };
}

} // namespace norvash
