// Main's voice messages: the clips the server sends are queued as they arrive and played one
// after the other on the controller's audio source.

#include "core/Voice.h"

#include "core/Main.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "net/InPacket.h"

#include <algorithm>
#include <cmath>

namespace norvash {

int8_t Voice::Encode(float sample)
{
    if (!std::isfinite(sample))
        return 0;
    float scaled = std::clamp(sample * 127.0f, -127.0f, 127.0f);
    return static_cast<int8_t>(std::trunc(scaled));
}

float Voice::Decode(int8_t byte)
{
    return static_cast<float>(byte) * 0.007874f;
}

void Main::ReceiveMic(InPacket& packet)
{
    std::span<const uint8_t> bytes = packet.GetReader().ReadBytes(packet.Available());
    // An empty clip would play nothing; it takes no turn in the queue.
    if (bytes.empty())
        return;
    std::vector<float> samples(bytes.size());
    std::transform(
        bytes.begin(), bytes.end(), samples.begin(), [](uint8_t b) { return Voice::Decode(static_cast<int8_t>(b)); });
    micQueue.push_back(std::move(samples));
}

void Main::PlayVoice()
{
    AudioSource* source = audioSource.Get();
    if (!source || source->IsPlaying() || micQueue.empty())
        return;
    std::vector<float> samples = std::move(micQueue.front());
    micQueue.pop_front();
    source->SetClip(std::make_shared<AudioClip>("Mic", std::move(samples), 1, Voice::kFrequency));
    source->Play();
}

} // namespace norvash
