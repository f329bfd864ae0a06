/*
 * Fills a one-channel clip a little each frame, from a source chosen in Start: the configured
 * file, the backend's capture device through a SampleRing, or neither, which leaves the clip as it
 * was created. Start registers pump_ with FrameLoop so that Advance runs at each frame start, and
 * End unregisters it. A set clip_ marks a recording as under way; without one, Advance and End do
 * nothing.
 */
#include "engine/audio/Microphone.h"

#include "engine/audio/AudioBackend.h"
#include "engine/audio/SampleRing.h"
#include "engine/core/Log.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"

#include <algorithm>
#include <cmath>

namespace norvash {

namespace {

// The clip's samples as one channel at a new rate, by linear interpolation.
std::vector<float> ToMono(const AudioClip& clip, int frequency)
{
    const int channels = clip.Channels();
    const int length = clip.LengthSamples();
    const float* data = clip.Data().data();
    std::vector<float> mono(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += data[static_cast<size_t>(i) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
        mono[static_cast<size_t>(i)] = sum / static_cast<float>(channels);
    }
    if (clip.Frequency() == frequency || length == 0)
        return mono;
    // Source samples per output sample: a 16000 Hz file at a requested 8000 Hz gives 2, so 1000
    // samples become 500 and output 3 reads position 6.
    double step = static_cast<double>(clip.Frequency()) / frequency;
    auto outLength = static_cast<size_t>(std::floor(length / step));
    std::vector<float> out(outLength);
    for (size_t i = 0; i < outLength; ++i) {
        double pos = static_cast<double>(i) * step;
        auto index = static_cast<size_t>(pos);
        // The last sample has no right neighbour and is paired with itself, which keeps the read
        // inside mono.
        size_t next = std::min(index + 1, mono.size() - 1);
        auto frac = static_cast<float>(pos - static_cast<double>(index));
        out[i] = mono[index] + (mono[next] - mono[index]) * frac;
    }
    return out;
}

} // namespace

bool Microphone::Configure(AudioBackend* backend, const std::string& wavPath, std::string* error)
{
    // Capture has to be closed through the old backend_, so this comes before the pointer is
    // replaced.
    End();
    backend_ = nullptr;
    file_.reset();
    if (!wavPath.empty()) {
        AudioClip::Result loaded = AudioClip::Load(wavPath);
        if (!loaded) {
            if (error)
                *error = "--mic: " + loaded.error;
            return false;
        }
        file_ = std::move(loaded.clip);
    }
    backend_ = backend;
    return true;
}

std::shared_ptr<AudioClip> Microphone::Start(double lengthSeconds, int frequency)
{
    // Runs before the arguments are checked, so a refused request also ends the recording under
    // way.
    End();
    // The negated test rejects NaN as well, and the limit on the product keeps the sample count
    // within int.
    if (!(lengthSeconds > 0) || frequency < 1 || lengthSeconds * frequency > 2e8)
        return nullptr;
    auto length = static_cast<int>(std::lround(lengthSeconds * frequency));
    clip_ = AudioClip::Create("Microphone", length, 1, frequency);
    position_ = 0;
    startTime_ = Time::RealTime();
    source_.clear();
    fromDevice_ = false;
    if (file_) {
        source_ = ToMono(*file_, frequency);
    } else if (backend_) {
        // Room for one second of samples: what the device can deliver between two frames before
        // the ring takes fewer than offered.
        ring_ = std::make_unique<SampleRing>(static_cast<size_t>(frequency));
        fromDevice_ = backend_->OpenCapture(frequency, *ring_);
        // With fromDevice_ false and source_ empty, Advance follows the clock and copies nothing.
        if (!fromDevice_) {
            ring_.reset();
            Log::Info("Microphone: no capture device, recording silence");
        }
    }
    FrameLoop::AddService(&pump_);
    return clip_;
}

void Microphone::Advance()
{
    if (!clip_)
        return;
    const int length = clip_->LengthSamples();
    std::span<float> data = clip_->MutableData();
    if (fromDevice_) {
        // Everything the device delivered since the last frame; once the clip is full the rest
        // is dropped.
        if (position_ < length)
            position_ += static_cast<int>(ring_->Read(data.subspan(static_cast<size_t>(position_))));
        if (position_ >= length)
            ring_->Discard();
        return;
    }
    double elapsed = Time::RealTime() - startTime_;
    // Taken from the whole elapsed time rather than summed per frame, so rounding does not build
    // up: 0.5 s at 8000 Hz gives 4000. The small addend keeps a product just short of a whole
    // sample from being floored to the one below.
    auto target = static_cast<int>(std::min<double>(length, std::floor(elapsed * clip_->Frequency() + 1e-6)));
    if (target <= position_)
        return;
    // Past the end of the file nothing is copied, yet the position still moves on to the clip's
    // end.
    if (position_ < static_cast<int>(source_.size())) {
        size_t end = std::min(source_.size(), static_cast<size_t>(target));
        std::copy(
            source_.begin() + position_, source_.begin() + static_cast<std::ptrdiff_t>(end), data.begin() + position_);
    }
    position_ = target;
}

void Microphone::End()
{
    if (!clip_)
        return;
    // The device was handed a reference to the ring, so capture is closed before the ring is
    // destroyed.
    if (fromDevice_ && backend_)
        backend_->CloseCapture();
    fromDevice_ = false;
    ring_.reset();
    // Drops only this class's reference; position_ stays as it is, so GetPosition still answers
    // for the ended recording.
    clip_.reset();
    source_.clear();
    FrameLoop::RemoveService(&pump_);
}

} // namespace norvash
