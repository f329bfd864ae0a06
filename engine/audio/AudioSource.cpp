#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace norvash {

namespace {

constexpr float kMaxPitch = 64;

// One channel of the output from the clip's channels at one sample: mono clips feed every
// output channel, wider clips feed their first channels one to one, and a mono output takes the
// mean of a stereo pair.
inline float ChannelValue(const float* frame, int clipChannels, int outChannels, int c)
{
    if (clipChannels == 1)
        return frame[0];
    if (outChannels == 1)
        return 0.5f * (frame[0] + frame[1]);
    return frame[std::min(c, clipChannels - 1)];
}

} // namespace

AudioSource::AudioSource()
{
    Register();
}

AudioSource::AudioSource(const AudioSource& other)
    : Component(other)
    , volume(other.volume)
    , pitch(other.pitch)
    , loop(other.loop)
    , playOnAwake(other.playOnAwake)
    , clip_(other.clip_)
{
    Register();
}

AudioSource::~AudioSource()
{
    AudioSource* last = all_.back();
    all_[index_] = last;
    last->index_ = index_;
    all_.pop_back();
}

void AudioSource::Register()
{
    index_ = all_.size();
    all_.push_back(this);
}

void AudioSource::Awake()
{
    if (playOnAwake)
        Play();
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip)
{
    clip_ = std::move(clip);
    playing_ = false;
    position_ = 0;
}

void AudioSource::Play()
{
    PlayFrom(0);
}

void AudioSource::PlayFrom(double seconds)
{
    if (!clip_) {
        playing_ = false;
        return;
    }
    AudioMixer::Ensure();
    SetTime(seconds);
    playing_ = position_ < clip_->LengthSamples();
}

void AudioSource::Stop()
{
    playing_ = false;
    position_ = 0;
}

double AudioSource::Time() const
{
    return clip_ ? position_ / clip_->Frequency() : 0.0;
}

void AudioSource::SetTime(double seconds)
{
    if (!clip_) {
        position_ = 0;
        return;
    }
    double samples = seconds * clip_->Frequency();
    if (!(samples > 0)) // NaN too
        samples = 0;
    position_ = std::min(samples, static_cast<double>(clip_->LengthSamples()));
}

void AudioSource::MixInto(std::span<float> out, int frequency, int channels)
{
    if (!playing_ || !clip_ || frequency < 1 || channels < 1)
        return;
    const AudioClip& clip = *clip_;
    const int clipChannels = clip.Channels();
    const double length = clip.LengthSamples();
    const float* data = clip.Data().data();
    // Volume and pitch may come straight from the game server: NaN counts as 0 and an infinite
    // or absurd rate is held to a bound, so that no value can stall or break the mix.
    const float gain = volume > 0 ? std::min(volume, 1.0f) : 0.0f;
    const float rate = pitch > 0 ? std::min(pitch, kMaxPitch) : 0.0f;
    const double step = static_cast<double>(clip.Frequency()) / frequency * rate;
    const size_t frames = out.size() / static_cast<size_t>(channels);
    if (clip.LengthSamples() == 0) {
        Stop();
        return;
    }
    const auto last = static_cast<size_t>(length) - 1;

    double pos = position_;
    size_t i = 0;
    while (i < frames) {
        if (pos >= length) {
            if (loop && length > 0) {
                pos = std::fmod(pos, length);
            } else {
                playing_ = false;
                position_ = 0;
                return;
            }
        }
        if (step == 0)
            break;
        // The frames that stay inside the clip, with the interpolation's neighbour in range
        // except for the last sample, which holds (or wraps, when looping).
        auto run = static_cast<size_t>(std::ceil((length - pos) / step));
        run = std::min(run, frames - i);
        if (run == 0)
            run = 1;
        float* o = out.data() + i * static_cast<size_t>(channels);
        if (gain > 0) {
            for (size_t k = 0; k < run; ++k, pos += step, o += channels) {
                auto index = static_cast<size_t>(pos);
                if (index > last)
                    index = last;
                auto frac = static_cast<float>(pos - static_cast<double>(index));
                size_t next = index < last ? index + 1 : (loop ? 0 : index);
                const float* a = data + index * static_cast<size_t>(clipChannels);
                const float* b = data + next * static_cast<size_t>(clipChannels);
                if (clipChannels == 1 && channels == 2) {
                    float v = gain * (a[0] + (b[0] - a[0]) * frac);
                    o[0] += v;
                    o[1] += v;
                } else if (clipChannels == 2 && channels == 2) {
                    o[0] += gain * (a[0] + (b[0] - a[0]) * frac);
                    o[1] += gain * (a[1] + (b[1] - a[1]) * frac);
                } else {
                    for (int c = 0; c < channels; ++c) {
                        float va = ChannelValue(a, clipChannels, channels, c);
                        float vb = ChannelValue(b, clipChannels, channels, c);
                        o[c] += gain * (va + (vb - va) * frac);
                    }
                }
            }
        } else {
            pos += step * static_cast<double>(run);
        }
        i += run;
    }
    if (pos >= length && !loop) {
        playing_ = false;
        position_ = 0;
        return;
    }
    position_ = loop && length > 0 ? std::fmod(pos, length) : pos;
}

} // namespace norvash
