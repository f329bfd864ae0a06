/*
 * Binds names to AudioSource's members by pointer, giving the registry its fields and methods by
 * string.
 */
#include "engine/audio/AudioComponents.h"

#include "engine/audio/AudioSource.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldCodec.h"

namespace norvash {

void RegisterAudioComponents()
{
    // No range checks are needed here: MixInto bounds both numbers, so pitch 100 plays as 64.
    ComponentRegistry::Register<AudioSource>("AudioSource")
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop);
}

} // namespace norvash
