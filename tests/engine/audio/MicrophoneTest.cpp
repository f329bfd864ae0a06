/*
 * Records from a WAV file that takes the place of the microphone, and checks what lands in the
 * clip and when. Each test starts the headless mixer with its own options, begins a recording and
 * then runs frames, since the clock decides how many samples have arrived. The clip is handed out
 * at full length at once and fills up while the test looks at it, with GetPosition telling how far
 * it has got.
 */
#include "engine/audio/Microphone.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/WavWriter.h"
#include "engine/loop/Time.h"
#include "tests/engine/audio/AudioFiles.h"
#include "tests/support/EngineFixture.h"

namespace norvash::test {
namespace {

class MicrophoneTest : public EngineFixture {
protected:
    void TearDown() override
    {
        AudioMixer::Stop();
        EngineFixture::TearDown();
    }

    // Starts the headless service with a recording of a ramp standing in for the microphone.
    void StartWithRamp(int frequency, int channels, int samples)
    {
        WavWriter writer;
        ASSERT_TRUE(writer.Open(files.Path("voice.wav").string(), frequency, channels));
        std::vector<float> ramp;
        // The ramp starts over every 1000 samples, so a value shows where in the file it came
        // from. All channels carry the same value, so mixing them down to one leaves it unchanged.
        for (int i = 0; i < samples; ++i)
            for (int c = 0; c < channels; ++c)
                ramp.push_back(static_cast<float>(i % 1000) / 1000.0f);
        writer.Write(ramp);
        // The file has to be complete before the mixer starts, because Start already decodes it.
        writer.Close();
        AudioOptions options;
        options.headless = true;
        options.micWav = files.Path("voice.wav").string();
        std::string error;
        ASSERT_TRUE(AudioMixer::Start(options, nullptr, &error)) << error;
    }

    AudioFiles files;
};

TEST_F(MicrophoneTest, TheFileArrivesAtTheClocksPace)
{
    StartWithRamp(8000, 1, 12000); // 1.5 s
    std::shared_ptr<AudioClip> clip = Microphone::Start(5, 8000);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(Microphone::IsRecording());
    EXPECT_EQ(clip->LengthSamples(), 40000);
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->Frequency(), 8000);
    EXPECT_EQ(Microphone::GetPosition(), 0);
    for (int frame = 1; frame <= 30; ++frame) {
        RunFrames(1);
        // The position follows the total time, not a sum of rounded frames: 266, 533, 800. Adding
        // 266 each time would be 20 samples short after 30 frames.
        ASSERT_EQ(Microphone::GetPosition(), frame * 8000 / 30) << frame;
    }
    auto data = clip->Data();
    for (int i = 0; i < 8000; i += 7)
        ASSERT_NEAR(data[static_cast<size_t>(i)], (i % 1000) / 1000.0f, 1e-4) << i;
    EXPECT_EQ(data[8000], 0.0f); // not yet recorded

    // Past the file's end the recording goes on in silence, and it stops when the clip is full.
    RunSeconds(1);
    // Two seconds have run, but the file holds 12000 samples: the last one is 999 / 1000 and zeros
    // follow.
    EXPECT_NEAR(data[11999], 999 / 1000.0f, 1e-4);
    EXPECT_EQ(data[12000], 0.0f);
    // Six seconds in all for a clip of five, so the position must stop at 40000 and not wrap
    // around.
    RunSeconds(4);
    EXPECT_EQ(Microphone::GetPosition(), 40000);
    Microphone::End();
    EXPECT_FALSE(Microphone::IsRecording());
    EXPECT_EQ(Microphone::GetPosition(), 40000);
    RunFrames(2);
    EXPECT_EQ(Microphone::GetPosition(), 40000);
}

TEST_F(MicrophoneTest, TheFileIsConvertedToTheRequestedRateAndOneChannel)
{
    StartWithRamp(16000, 2, 16000);
    std::shared_ptr<AudioClip> clip = Microphone::Start(1, 8000);
    RunSeconds(0.5);
    EXPECT_EQ(Microphone::GetPosition(), 4000);
    auto data = clip->Data();
    for (int i = 0; i < 4000; i += 13) {
        // Halving the rate takes every second frame of the file: sample 507 comes from frame 1014,
        // where the ramp has started over and stands at 0.014.
        float expected = static_cast<float>((2 * i) % 1000) / 1000.0f;
        ASSERT_NEAR(data[static_cast<size_t>(i)], expected, 1e-4) << i;
    }
}

TEST_F(MicrophoneTest, EndingAndRestarting)
{
    StartWithRamp(8000, 1, 8000);
    std::shared_ptr<AudioClip> first = Microphone::Start(1, 8000);
    RunFrames(6);
    Microphone::End();
    // Six frames are 0.2 s, or 1600 samples. The position stays readable after End.
    EXPECT_EQ(Microphone::GetPosition(), 1600);
    RunFrames(3);
    EXPECT_EQ(first->Data()[1600], 0.0f); // nothing more arrives after the end

    // A new recording starts at the file's start again, in a new clip.
    std::shared_ptr<AudioClip> second = Microphone::Start(1, 8000);
    EXPECT_NE(first, second);
    EXPECT_EQ(Microphone::GetPosition(), 0);
    RunFrames(3);
    EXPECT_EQ(Microphone::GetPosition(), 800);
    EXPECT_NEAR(second->Data()[500], 0.5f, 1e-4);

    // A length or a rate of zero gives no clip. The second recording was still running, and the
    // refused calls end it too.
    EXPECT_FALSE(Microphone::Start(0, 8000));
    EXPECT_FALSE(Microphone::Start(1, 0));
    EXPECT_FALSE(Microphone::IsRecording());
}

TEST_F(MicrophoneTest, WithoutFileOrDeviceItRecordsSilence)
{
    // No microphone file is named, and no backend is passed below; recording still moves on with
    // the clock.
    AudioOptions options;
    options.headless = true;
    ASSERT_TRUE(AudioMixer::Start(options, nullptr));
    std::shared_ptr<AudioClip> clip = Microphone::Start(5, 8000);
    RunSeconds(1);
    EXPECT_EQ(Microphone::GetPosition(), 8000);
    for (float v : clip->Data())
        ASSERT_EQ(v, 0.0f);
}

TEST_F(MicrophoneTest, AFileThatDoesNotDecodeIsAClearError)
{
    // Only the first four bytes of a WAV file, so it exists but cannot be decoded.
    files.Write("broken.wav", std::vector<uint8_t> { 'R', 'I', 'F', 'F' });
    for (std::string path : { files.Path("absent.wav").string(), files.Path("broken.wav").string() }) {
        AudioOptions options;
        options.headless = true;
        options.micWav = path;
        std::string error;
        // A bad file makes the start fail instead of falling back to silence, and the message has
        // to name both the option and the path.
        EXPECT_FALSE(AudioMixer::Start(options, nullptr, &error));
        EXPECT_NE(error.find("--mic"), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    AudioOptions options;
    // The parent folder does not exist, so the output cannot be created.
    options.outputWav = files.Path("no/such/folder/out.wav").string();
    std::string error;
    EXPECT_FALSE(AudioMixer::Start(options, nullptr, &error));
    EXPECT_NE(error.find("out.wav"), std::string::npos) << error;
}

} // namespace
} // namespace norvash::test
