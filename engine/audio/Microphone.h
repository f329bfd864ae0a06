#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/SampleRing.h"
#include "engine/loop/FramePlatform.h"

#include <memory>
#include <string>
#include <vector>

namespace norvash {

class AudioBackend;

// Records from the default capture device into a clip of a fixed length, one channel, at a
// requested rate. The clip fills from its start and stops filling when it is full (there is no
// looping); GetPosition tells how many samples it holds. Samples arrive once per frame, on the
// frame thread.
//
// Where there is no capture device, or when a WAV file was configured in its place (--mic), the
// samples come from that file, converted to the requested rate and to one channel, at the pace
// of the real-time clock (which the fixed-step mode advances by exactly one step a frame); with
// neither, the clip records silence at that pace.
class Microphone {
public:
    // Where recordings come from: the backend's capture device (null for none) and a WAV file
    // that replaces it (empty for none). False, with a reason, when the file does not decode;
    // then neither is used. AudioMixer::Start calls it with the service's backend.
    static bool Configure(AudioBackend* backend, const std::string& wavPath, std::string* error = nullptr);

    // Starts recording into a new clip named "Microphone" of lengthSeconds at frequency (the
    // voice messages use 8000 Hz), ending any recording under way. Null for a length or rate
    // that is not positive.
    static std::shared_ptr<AudioClip> Start(double lengthSeconds, int frequency);
    static bool IsRecording() { return clip_ != nullptr; }
    // Samples recorded so far into the current (or last) recording's clip; at most its length.
    static int GetPosition() { return position_; }
    // Ends the recording; the clip keeps what was recorded.
    static void End();

private:
    // Moves the recording on at the start of every frame while one is under way.
    class Pump final : public FrameService {
    public:
        void OnFrameStart() override { Microphone::Advance(); }
    };
    static void Advance();

    static inline AudioBackend* backend_ = nullptr;
    static inline std::shared_ptr<AudioClip> file_;
    static inline std::shared_ptr<AudioClip> clip_;
    static inline std::unique_ptr<SampleRing> ring_;
    static inline Pump pump_;
    static inline std::vector<float> source_; // the file at the recording's rate, one channel
    static inline bool fromDevice_ = false;
    static inline int position_ = 0;
    static inline double startTime_ = 0;
};

} // namespace norvash
