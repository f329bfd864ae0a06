#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioComponents.h" // RegisterAudioComponents, for the code that sets up a scene
#include "engine/scene/Component.h"

#include <memory>
#include <span>
#include <vector>

namespace norvash {

// Plays one clip at a time into the mix. Any number of sources play at once; the mixer
// (AudioMixer) advances each playing source by what it mixed, so position and IsPlaying follow
// the sound device's pace, or the game clock when headless. A source that reaches the end of its
// clip stops (or, with loop, starts over) and its position goes back to 0. While its scene
// object is inactive or the component is disabled a playing source is silent and does not
// advance.
//
// Play and friends start the headless mixer on first use when no audio service was started, so
// that sources behave the same in every program.
class AudioSource : public Component {
public:
    AudioSource();
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    // Loudness factor, clamped to [0, 1] when mixed (NaN counts as 0).
    float volume = 1;
    // Playback rate: 2 plays twice as fast (and an octave higher); 0 holds the position in
    // silence. Below 0
    // (and NaN) counts as 0, above 64 as 64.
    float pitch = 1;
    bool loop = false;
    // Templates: starts playing the clip when the component wakes.
    bool playOnAwake = false;

    // Setting a clip (or none) stops the source and moves it to the start.
    void SetClip(std::shared_ptr<AudioClip> clip);
    const std::shared_ptr<AudioClip>& Clip() const { return clip_; }

    // Plays the clip from the start (restarting it if it plays). Without a clip nothing plays.
    void Play();
    // Plays the clip from a position in seconds.
    void PlayFrom(double seconds);
    // Stops and moves to the start.
    void Stop();
    bool IsPlaying() const { return playing_; }

    // Playback position in seconds, and in samples of the clip.
    double Time() const;
    // Moves playback to a position (clamped to the clip) without changing whether it plays.
    void SetTime(double seconds);
    double TimeSamples() const { return position_; }

    void Awake() override;

    // The mixer's side: adds this source's next frames to out (interleaved at the given rate and
    // channel count, scaled by volume) and advances it, stopping it at the end of its clip.
    void MixInto(std::span<float> out, int frequency, int channels);

    // Every live source, for the mixer.
    static const std::vector<AudioSource*>& All() { return all_; }

private:
    void Register();

    std::shared_ptr<AudioClip> clip_;
    double position_ = 0; // in samples of the clip
    bool playing_ = false;
    size_t index_ = 0; // in all_

    static inline std::vector<AudioSource*> all_;
};

} // namespace norvash
