// Main's voice messages: the clips the server sends are queued as they arrive and played one
// after the other on the controller's audio source.

#include "core/Main.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "gui/Voice.h"
#include "net/InPacket.h"

#include <algorithm>

namespace norvash {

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
