// Plays Ogg Vorbis, MP3 and WAV files one after the other through the audio service: on the
// speakers, or headless on the fixed-step clock; --audio-out writes the mix to a WAV file.
// --record records from the microphone (or the --mic file) for some seconds and plays that back.
//
//   audio-demo a.ogg b.mp3
//   audio-demo --headless --audio-out mix.wav a.ogg b.mp3
//   audio-demo --record 3 --mic voice.wav --headless --audio-out mix.wav
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Log.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "engine/platform/sdl/audio/SdlAudioBackend.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace norvash;

namespace {

void RunForSeconds(double seconds)
{
    double until = Time::RealTime() + seconds;
    while (Time::RealTime() < until)
        FrameLoop::RunFrame();
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app { "Plays sound files through the Norvash audio service." };
    std::vector<std::string> files;
    AudioOptions options;
    double record = 0;
    float volume = 1, pitch = 1;
    app.add_option("files", files, "Ogg Vorbis, MP3 or WAV files, played in order");
    app.add_flag("--headless", options.headless, "No sound device: the mix follows the fixed-step game clock");
    app.add_option("--audio-out", options.outputWav, "Also write the mix to this WAV file");
    app.add_option("--mic", options.micWav, "A WAV file that the microphone records instead of the capture device");
    app.add_option("--record", record, "Record this many seconds (8000 Hz, one channel) and play them back")
        ->check(CLI::Range(0.0, 60.0));
    app.add_option("--volume", volume, "Volume of every file, 0 to 1")->check(CLI::Range(0.0, 1.0));
    app.add_option("--pitch", pitch, "Playback rate")->check(CLI::Range(0.01, 16.0));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (files.empty() && record <= 0) {
        std::fprintf(stderr, "error: give sound files to play or --record SECONDS\n");
        return 2;
    }

    Log::SetEnabled(true);
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (const std::string& file : files) {
        AudioClip::Result result = AudioClip::Load(file);
        if (!result) {
            std::fprintf(stderr, "error: %s\n", result.error.c_str());
            return 2;
        }
        std::printf("%s: %d Hz, %d channel(s), %.3f s\n", file.c_str(), result.clip->Frequency(),
            result.clip->Channels(), result.clip->LengthSeconds());
        clips.push_back(std::move(result.clip));
    }

    if (options.headless)
        FrameLoop::SetFixedStep(1.0 / 30);
    FrameLoop::SetTargetFrameRate(30);
    std::string error;
    if (!AudioMixer::Start(options, std::make_unique<SdlAudioBackend>(), &error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 2;
    }
    AudioMixer& mixer = *AudioMixer::Instance();
    std::printf("mixing at %d Hz, %d channel(s), %s\n", mixer.Format().frequency, mixer.Format().channels,
        mixer.HasDevice() ? "on the sound device" : "on the game clock");

    if (record > 0) {
        std::shared_ptr<AudioClip> voice = Microphone::Start(record, 8000);
        std::printf("recording %.1f s\n", record);
        RunForSeconds(record);
        std::printf("recorded %d samples\n", Microphone::GetPosition());
        Microphone::End();
        clips.push_back(voice);
    }

    AudioSource source;
    source.volume = volume;
    source.pitch = pitch;
    for (const auto& clip : clips) {
        std::printf("playing %s\n", clip->Name().c_str());
        source.SetClip(clip);
        source.Play();
        while (source.IsPlaying())
            FrameLoop::RunFrame();
    }
    // What the device has queued plays out before it closes.
    if (mixer.HasDevice())
        RunForSeconds(0.3);
    std::printf("mixed %.3f s\n", static_cast<double>(mixer.SamplesMixed()) / mixer.Format().frequency);
    AudioMixer::Stop();
    return 0;
}
