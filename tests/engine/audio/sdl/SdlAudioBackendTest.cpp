// The SDL backend on SDL's "disk" driver, which plays into a raw file and records from one at
// the pace of a real device: the device threads, the rings and the format SDL opens are all real.
#include "engine/platform/sdl/audio/SdlAudioBackend.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Microphone.h"
#include "engine/loop/FrameLoop.h"
#include "tests/engine/audio/AudioFiles.h"
#include "tests/support/EngineFixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace norvash::test {
namespace {

class SdlAudioBackendTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", files.Path("out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", files.Path("in.raw").c_str(), 1);
    }
    void TearDown() override
    {
        AudioMixer::Stop();
        EngineFixture::TearDown();
    }

    // Runs frames at about the real pace until done() or a few seconds have passed.
    template <class F> bool RunUntil(F done)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            FrameLoop::RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    AudioFiles files;
};

TEST_F(SdlAudioBackendTest, PlaysTheMixOnTheDevice)
{
    AudioOptions options;
    ASSERT_TRUE(AudioMixer::Start(options, std::make_unique<SdlAudioBackend>()));
    ASSERT_TRUE(AudioMixer::Instance()->HasDevice());
    AudioFormat format = AudioMixer::Instance()->Format();
    EXPECT_EQ(format.channels, 2);

    AudioSource source;
    source.SetClip(std::make_shared<AudioClip>(
        "half", std::vector<float>(static_cast<size_t>(format.frequency / 4), 0.5f), 1, format.frequency));
    source.Play();
    ASSERT_TRUE(RunUntil([&] { return !source.IsPlaying(); }));
    // Let the device play out what is queued, then close it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    AudioMixer::Stop();

    auto bytes = files.Read("out.raw");
    std::vector<float> played(bytes.size() / sizeof(float));
    std::memcpy(played.data(), bytes.data(), played.size() * sizeof(float));
    size_t loud = std::count_if(played.begin(), played.end(), [](float v) { return std::fabs(v - 0.5f) < 1e-3f; });
    EXPECT_EQ(loud, static_cast<size_t>(format.frequency / 4) * 2);
}

TEST_F(SdlAudioBackendTest, RecordsFromTheCaptureDevice)
{
    // A ramp, so that lost or reordered samples show.
    std::vector<float> ramp(8000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 8000.0f;
    files.Write("in.raw", std::span(reinterpret_cast<const uint8_t*>(ramp.data()), ramp.size() * sizeof(float)));

    AudioOptions options;
    ASSERT_TRUE(AudioMixer::Start(options, std::make_unique<SdlAudioBackend>()));
    std::shared_ptr<AudioClip> clip = Microphone::Start(5, 8000);
    ASSERT_TRUE(clip);
    ASSERT_TRUE(RunUntil([&] { return Microphone::GetPosition() >= 4000; }));
    int position = Microphone::GetPosition();
    Microphone::End();
    EXPECT_FALSE(Microphone::IsRecording());
    EXPECT_EQ(Microphone::GetPosition(), position);
    auto data = clip->Data();
    for (int i = 0; i < std::min(position, 8000); i += 37)
        ASSERT_NEAR(data[static_cast<size_t>(i)], ramp[static_cast<size_t>(i)], 1e-6) << "sample " << i;
}

TEST_F(SdlAudioBackendTest, NoDeviceFallsBackToTheGameClock)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioOptions options;
    ASSERT_TRUE(AudioMixer::Start(options, std::make_unique<SdlAudioBackend>()));
    EXPECT_FALSE(AudioMixer::Instance()->HasDevice());
    EXPECT_TRUE(LoggedPrefix("error: SDL audio did not start"));

    AudioSource source;
    source.SetClip(AudioClip::Create("one", 48000, 1, 48000));
    source.Play();
    RunSeconds(0.5);
    EXPECT_NEAR(source.Time(), 0.5, 1e-3);
    // The microphone has no device either: it records silence at the clock's pace.
    ASSERT_TRUE(Microphone::Start(1, 8000));
    RunFrames(6);
    EXPECT_EQ(Microphone::GetPosition(), 1600);
}

} // namespace
} // namespace norvash::test
