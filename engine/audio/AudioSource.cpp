#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr double kFixedOne = 4294967296.0;
// One step of the interpolation fraction, which keeps 24 bits.
constexpr float kFraction = 1.0f / 16777216.0f;

// The sample that the fixed-point kernel reads k frames after pos.
inline size_t FixedIndex(double pos, double step, size_t k)
{
    auto fixed = static_cast<uint64_t>(pos * kFixedOne) + static_cast<uint64_t>(step * kFixedOne) * k;
    return static_cast<size_t>(fixed >> 32);
}

// Adds count frames of the clip, from pos on by step, into out. Every frame read here has its
// next sample inside the clip. The layout is a template argument for the common cases so that
// their loops have no branches; 0 means "as the arguments say".
template <int ClipChannels, int OutChannels>
void MixRun(float* __restrict out, const float* __restrict data, double pos, double step, size_t count, float gain,
    int clipChannels, int outChannels)
{
    const int cc = ClipChannels ? ClipChannels : clipChannels;
    const int oc = OutChannels ? OutChannels : outChannels;
    // The position in 32.32 fixed point: whole samples and a fraction, stepped by integer adds.
    auto fixed = static_cast<uint64_t>(pos * kFixedOne);
    const auto fixedStep = static_cast<uint64_t>(step * kFixedOne);
    if constexpr (ClipChannels != 0 && OutChannels != 0) {
        // A clip at the output's rate, on a whole sample: nothing to interpolate, only a scaled
        // add that the compiler turns into vector code.
        if (fixedStep == (uint64_t(1) << 32) && static_cast<uint32_t>(fixed) == 0) {
            const float* a = data + static_cast<size_t>(fixed >> 32) * static_cast<size_t>(cc);
            if constexpr (ClipChannels == OutChannels) {
                for (size_t k = 0; k < count * OutChannels; ++k)
                    out[k] += gain * a[k];
            } else {
                for (size_t k = 0; k < count; ++k) {
                    const float v = gain * a[k];
                    out[2 * k] += v;
                    out[2 * k + 1] += v;
                }
            }
            return;
        }
    }
    size_t k = 0;
#if defined(__SSE2__)
    // Four output values at once: the sample reads stay scalar (pairs of neighbours loaded
    // together), the interpolation, the gain and the adds into the output are vector operations,
    // in the same order as the scalar loop below, so both give the same result to the bit.
    if constexpr ((ClipChannels == 1 || ClipChannels == 2) && OutChannels == 2) {
        const __m128 g = _mm_set1_ps(gain);
        const __m128 scale = _mm_set1_ps(kFraction);
        auto pair = [](__m128 low, const float* p) { return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(p)); };
        auto fraction = [](uint64_t f) { return static_cast<int>(static_cast<uint32_t>(f) >> 8); };
        constexpr size_t kFrames = 4;
        for (; k + kFrames <= count; k += kFrames, out += 2 * kFrames, fixed += kFrames * fixedStep) {
            const uint64_t f0 = fixed, f1 = f0 + fixedStep;
            __m128 a, b, t;
            if constexpr (ClipChannels == 2) {
                // Two frames ahead, on their own so that both halves can be in flight at once.
                const uint64_t f2 = f1 + fixedStep, f3 = f2 + fixedStep;
                const float* p2 = data + (f2 >> 32) * 2;
                const float* p3 = data + (f3 >> 32) * 2;
                const __m128 a2 = pair(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p2)), p3);
                const __m128 b2 = pair(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p2 + 2)), p3 + 2);
                const __m128 t2 = _mm_mul_ps(
                    _mm_cvtepi32_ps(_mm_setr_epi32(fraction(f2), fraction(f2), fraction(f3), fraction(f3))), scale);
                const __m128 v2 = _mm_mul_ps(g, _mm_add_ps(a2, _mm_mul_ps(_mm_sub_ps(b2, a2), t2)));
                _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), v2));
            }
            if constexpr (ClipChannels == 1) {
                const uint64_t f2 = f1 + fixedStep, f3 = f2 + fixedStep;
                const __m128 x = pair(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(data + (f0 >> 32))),
                    data + (f1 >> 32));
                const __m128 y = pair(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(data + (f2 >> 32))),
                    data + (f3 >> 32));
                a = _mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0));
                b = _mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1));
                t = _mm_mul_ps(
                    _mm_cvtepi32_ps(_mm_setr_epi32(fraction(f0), fraction(f1), fraction(f2), fraction(f3))), scale);
            } else {
                const float* p0 = data + (f0 >> 32) * 2;
                const float* p1 = data + (f1 >> 32) * 2;
                a = pair(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p0)), p1);
                b = pair(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p0 + 2)), p1 + 2);
                t = _mm_mul_ps(
                    _mm_cvtepi32_ps(_mm_setr_epi32(fraction(f0), fraction(f0), fraction(f1), fraction(f1))), scale);
            }
            const __m128 v = _mm_mul_ps(g, _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), t)));
            if constexpr (ClipChannels == 1) {
                _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_unpacklo_ps(v, v)));
                _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_unpackhi_ps(v, v)));
            } else {
                _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), v));
            }
        }
    }
#endif
    for (; k < count; ++k, out += oc, fixed += fixedStep) {
        auto index = static_cast<size_t>(fixed >> 32);
        // The fraction's top 24 bits: exact in a float.
        float frac = static_cast<float>(static_cast<uint32_t>(fixed) >> 8) * kFraction;
        const float* a = data + index * static_cast<size_t>(cc);
        const float* b = a + cc;
        if constexpr (ClipChannels == 1 && OutChannels == 2) {
            float v = gain * (a[0] + (b[0] - a[0]) * frac);
            out[0] += v;
            out[1] += v;
        } else if constexpr (ClipChannels == 2 && OutChannels == 2) {
            out[0] += gain * (a[0] + (b[0] - a[0]) * frac);
            out[1] += gain * (a[1] + (b[1] - a[1]) * frac);
        } else {
            for (int c = 0; c < oc; ++c) {
                float va = ChannelValue(a, cc, oc, c);
                float vb = ChannelValue(b, cc, oc, c);
                out[c] += gain * (va + (vb - va) * frac);
            }
        }
    }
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
            if (loop) {
                pos = std::fmod(pos, length);
            } else {
                playing_ = false;
                position_ = 0;
                return;
            }
        }
        if (step == 0)
            break;
        float* o = out.data() + i * static_cast<size_t>(channels);
        // Frames whose both interpolation neighbours lie inside the clip go through a kernel
        // without bounds tests; the few at the last sample hold it (or wrap to the first, when
        // looping).
        size_t inner = pos < static_cast<double>(last)
            ? static_cast<size_t>(std::ceil((static_cast<double>(last) - pos) / step))
            : 0;
        inner = std::min(inner, frames - i);
        // The kernel steps in fixed point; rounding must not carry its last frame onto the last
        // sample, whose neighbour lies outside the clip.
        while (inner > 0 && FixedIndex(pos, step, inner - 1) >= last)
            --inner;
        if (inner > 0) {
            if (gain > 0) {
                if (clipChannels == 1 && channels == 2)
                    MixRun<1, 2>(o, data, pos, step, inner, gain, 1, 2);
                else if (clipChannels == 2 && channels == 2)
                    MixRun<2, 2>(o, data, pos, step, inner, gain, 2, 2);
                else
                    MixRun<0, 0>(o, data, pos, step, inner, gain, clipChannels, channels);
            }
            pos += step * static_cast<double>(inner);
            i += inner;
            continue;
        }
        auto index = std::min(static_cast<size_t>(pos), last);
        auto frac = static_cast<float>(pos - static_cast<double>(index));
        size_t next = index < last ? index + 1 : (loop ? 0 : index);
        const float* a = data + index * static_cast<size_t>(clipChannels);
        const float* b = data + next * static_cast<size_t>(clipChannels);
        for (int c = 0; c < channels; ++c) {
            float va = ChannelValue(a, clipChannels, channels, c);
            float vb = ChannelValue(b, clipChannels, channels, c);
            o[c] += gain * (va + (vb - va) * frac);
        }
        pos += step;
        ++i;
    }
    if (pos >= length && !loop) {
        playing_ = false;
        position_ = 0;
        return;
    }
    position_ = loop && length > 0 ? std::fmod(pos, length) : pos;
}

} // namespace norvash
