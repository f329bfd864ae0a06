// Ogg Vorbis decoding of a byte span through libvorbisfile's callback interface.
#include "engine/audio/AudioClip.h"

#include <vorbis/vorbisfile.h>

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
    std::memcpy(out, reader.bytes.data() + reader.at, items * size);
    reader.at += items * size;
    return items;
}

int SeekCallback(void* source, ogg_int64_t offset, int whence)
{
    auto& reader = *static_cast<MemoryReader*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(reader.at) : static_cast<ogg_int64_t>(reader.bytes.size());
    ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(reader.bytes.size()))
        return -1;
    reader.at = static_cast<size_t>(target);
    return 0;
}

long TellCallback(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->at); }

std::string OpenError(int code)
{
    switch (code) {
    case OV_ENOTVORBIS: return "not Ogg Vorbis data";
    case OV_EBADHEADER: return "broken Vorbis header";
    case OV_EVERSION: return "unsupported Vorbis version";
    case OV_EREAD: return "read error";
    default: return "not a valid Ogg Vorbis stream (" + std::to_string(code) + ")";
    }
}

} // namespace

AudioClip::Result AudioClip::DecodeOgg(std::span<const uint8_t> bytes, std::string name)
{
    MemoryReader reader{bytes};
    ov_callbacks callbacks{ReadCallback, SeekCallback, nullptr, TellCallback};
    OggVorbis_File file;
    int opened = ov_open_callbacks(&reader, &file, nullptr, 0, callbacks);
    if (opened != 0)
        return {nullptr, OpenError(opened)};

    const vorbis_info* info = ov_info(&file, -1);
    int channels = info ? info->channels : 0;
    long rate = info ? info->rate : 0;
    if (channels < 1 || channels > 255 || rate < 1) {
        ov_clear(&file);
        return {nullptr, "unsupported channel count or rate"};
    }

    std::vector<float> samples;
    ogg_int64_t total = ov_pcm_total(&file, -1);
    if (total > 0 && total < (ogg_int64_t(1) << 31))
        samples.reserve(static_cast<size_t>(total) * static_cast<size_t>(channels));
    int section = 0;
    bool broken = false;
    for (;;) {
        float** pcm = nullptr;
        long got = ov_read_float(&file, &pcm, 4096, &section);
        if (got == 0)
            break;
        if (got == OV_HOLE)
            continue; // A gap in the stream: the decoder resynchronises on the next page.
        if (got < 0) {
            broken = true;
            break;
        }
        // A chained stream may change its channel count; only the first layout is kept.
        const vorbis_info* now = ov_info(&file, section);
        if (!now || now->channels != channels) {
            broken = true;
            break;
        }
        for (long i = 0; i < got; ++i)
            for (int c = 0; c < channels; ++c)
                samples.push_back(pcm[c][i]);
    }
    ov_clear(&file);
    if (broken && samples.empty())
        return {nullptr, "broken Ogg Vorbis audio data"};
    return {std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, static_cast<int>(rate)), {}};
}

} // namespace norvash
