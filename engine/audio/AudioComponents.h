#pragma once

namespace norvash {

// Registers the audio layer's component kinds with the component registry: "AudioSource"
// (fields volume, pitch, loop, playOnAwake; methods Play, Stop). Call once at start-up.
void RegisterAudioComponents();

} // namespace norvash
