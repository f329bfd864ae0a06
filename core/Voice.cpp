// Main's voice messages: the clips the server sends are queued as they arrive and played one
// after the other on the controller's audio source; a queue grown past its bound loses its
// oldest clips.

#include "core/Main.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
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
    // A clip is at most a message long (about 8 s), so the newest always fits.
    constexpr size_t kMostSamples = size_t { kMicQueueSeconds } * Voice::kFrequency;
    size_t queued = 0;
    for (const auto& clip : micQueue)
        queued += clip.size();
    while (micQueue.size() > kMicQueueClips || queued > kMostSamples) {
        queued -= micQueue.front().size();
        Log::Error(
            "Voice queue full: dropped the oldest clip of " + std::to_string(micQueue.front().size()) + " samples");
        micQueue.pop_front();
    }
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
