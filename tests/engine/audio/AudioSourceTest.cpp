/*
 * Plays clips built in memory through a mixer without a device, and compares positions and samples
 * with values worked out by hand. Some tests run frames, so that the fixed-step clock drives the
 * mix; others call AudioMixer::MixSources themselves, which moves the playing sources on by the
 * length of the buffer. The mixer is global: SetUp starts it for each test and TearDown stops it.
 * Sources that are alive and playing at the same time end up in the same mix, so a test that
 * checks exact samples has to control which ones exist.
 */
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioMixer.h"
#include "engine/loop/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "tests/engine/audio/AudioFiles.h"
#include "tests/support/EngineFixture.h"

#include <cmath>

namespace norvash::test {
namespace {

// The headless mixer at 8000 Hz, so that one frame of the fixed-step clock is 266 or 267
// samples and a one-second clip is 8000.
class AudioSourceTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        AudioOptions options;
        options.headless = true;
        options.format = { 8000, 2 };
        options.outputWav = wavOut;
        ASSERT_TRUE(AudioMixer::Start(options, nullptr));
    }
    void TearDown() override
    {
        // Tests that stop the mixer themselves make this the second Stop in a row, so stopping
        // twice has to be harmless.
        AudioMixer::Stop();
        EngineFixture::TearDown();
    }

    static std::shared_ptr<AudioClip> Constant(float value, double seconds, int frequency = 8000, int channels = 1)
    {
        // Whole frames are counted before multiplying by the channels, so a fractional length
        // cannot leave an incomplete frame at the end.
        auto samples = static_cast<size_t>(seconds * frequency) * static_cast<size_t>(channels);
        return std::make_shared<AudioClip>("c", std::vector<float>(samples, value), channels, frequency);
    }

    AudioFiles files;
    // Has to stay below files: members are initialised in the order they are declared, and this
    // one calls files.Path. The folder goes away with the fixture object, after TearDown has
    // stopped the mixer that writes there.
    std::string wavOut = files.Path("mix.wav").string();
};

TEST_F(AudioSourceTest, PlaysAtTheGameClocksPaceAndStopsAtTheEnd)
{
    AudioSource source;
    source.SetClip(Constant(0.1f, 1.0));
    EXPECT_FALSE(source.IsPlaying());
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    RunFrames(15);
    // 15 frames of 1/30 s are 0.5 s. The tolerance is one sample, since a frame is not a whole
    // number of samples.
    EXPECT_NEAR(source.Time(), 0.5, 1.0 / 8000);
    EXPECT_TRUE(source.IsPlaying());
    RunFrames(14);
    EXPECT_TRUE(source.IsPlaying()); // 29 frames: 0.967 s
    RunFrames(1);
    EXPECT_FALSE(source.IsPlaying()); // 30 frames: exactly the clip's length
    // Reaching the end rewinds the source; the position does not stay at the clip's length.
    EXPECT_EQ(source.Time(), 0);
    RunFrames(5);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourceTest, PitchScalesThePlayingTime)
{
    struct Case {
        float pitch;
        int clipRate;
        double seconds; // how long a one-second clip plays
    };
    for (Case c : { Case { 1, 8000, 1.0 }, Case { 2, 8000, 0.5 }, Case { 0.5f, 8000, 2.0 }, Case { 1, 16000, 1.0 },
             Case { 2, 4000, 0.5 } }) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " rate " << c.clipRate);
        AudioSource source;
        source.SetClip(Constant(0.1f, 1.0, c.clipRate));
        source.pitch = c.pitch;
        source.Play();
        // Stops two steps short of the end, so that a source that plays too fast is caught before
        // the check that it has finished.
        RunSeconds(c.seconds - 2 * kStep);
        EXPECT_TRUE(source.IsPlaying());
        // The position is in seconds of the clip, so it moves at the pitch: at pitch 2 the check
        // comes after 0.5 - 0.067 = 0.433 s, when 0.867 s of the clip have played. The clip's own
        // sample rate does not enter into it.
        EXPECT_NEAR(source.Time(), c.seconds * c.pitch - 2 * kStep * c.pitch, 1e-3);
        // The last two steps land exactly on the clip's end, and the source must already have
        // stopped in that frame, not in the one after.
        RunSeconds(2 * kStep);
        EXPECT_FALSE(source.IsPlaying());
    }
}

TEST_F(AudioSourceTest, PositionCanBeReadAndSet)
{
    AudioSource source;
    EXPECT_EQ(source.Time(), 0);
    source.SetTime(0.3); // no clip: nothing to move
    EXPECT_EQ(source.Time(), 0);

    source.SetClip(Constant(0.1f, 1.0));
    source.SetTime(0.25);
    EXPECT_DOUBLE_EQ(source.Time(), 0.25);
    EXPECT_FALSE(source.IsPlaying()); // setting the position does not start it
    source.Play(); // from the start
    EXPECT_EQ(source.Time(), 0);
    RunFrames(3);
    source.SetTime(0.75); // while playing: moves playback
    EXPECT_TRUE(source.IsPlaying());
    RunFrames(6);
    // Six frames add 0.2 s to 0.75. The two frames that follow would reach 1.017 s, past the end
    // of the clip.
    EXPECT_NEAR(source.Time(), 0.95, 1.0 / 8000);
    RunFrames(2);
    EXPECT_FALSE(source.IsPlaying());

    // Positions before the start and NaN become 0, and those past the end become the clip's
    // length. The source is stopped here, so a position at the very end stays readable.
    const double clamps[][2] = { { -1, 0 }, { NAN, 0 }, { 5, 1.0 } };
    for (auto [set, got] : clamps) {
        source.SetTime(set);
        EXPECT_DOUBLE_EQ(source.Time(), got) << set;
    }
    // Leaves 0.1 s, which is exactly three frames.
    source.PlayFrom(0.9);
    EXPECT_TRUE(source.IsPlaying());
    RunFrames(3);
    EXPECT_FALSE(source.IsPlaying());
    source.PlayFrom(1.0); // at the end there is nothing left to play
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourceTest, StopAndNewClipRewind)
{
    AudioSource source;
    source.SetClip(Constant(0.1f, 1.0));
    source.Play();
    RunFrames(5);
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.Time(), 0);
    RunFrames(2);
    EXPECT_EQ(source.Time(), 0);

    source.Play();
    RunFrames(5);
    // Replacing the clip in the middle of playing stops the source as well as rewinding it; the
    // new clip needs its own Play.
    source.SetClip(Constant(0.1f, 2.0));
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.Time(), 0);

    source.SetClip(nullptr);
    // Without a clip, Play leaves the source stopped.
    source.Play();
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourceTest, OutlandishVolumeAndPitchAreHeldToBounds)
{
    struct Case {
        float volume, pitch;
        float sample; // the first mixed sample of a clip of 0.5s
        bool playingAfter;
    };
    // The volume is held to 0..1: 2.55 on samples of 0.5 still gives 0.5, not 1.275. A negative
    // pitch neither plays backwards nor moves the position. A huge one still yields the first
    // sample, read at position 0, before the next step runs past the end.
    const Case cases[] = {
        { NAN, 1, 0, true },
        { -1, 1, 0, true },
        { 2.55f, 1, 0.5f, true }, // the loudest world volume the server can send
        { 1, NAN, 0, true }, // NaN holds the position in silence, like 0
        { 1, -2, 0, true },
        { 1, INFINITY, 0.5f, false },
        { 1, 1e30f, 0.5f, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pitch " << c.pitch);
        // Lives for one case only, so that the sources of earlier cases, some of them still
        // playing, do not add to the sample checked below.
        AudioSource source;
        source.SetClip(Constant(0.5f, 1.0));
        source.volume = c.volume;
        source.pitch = c.pitch;
        source.Play();
        // 1000 stereo frames are 0.125 s at 8000 Hz, so at a pitch of 1 the one-second clip is
        // still far from its end.
        std::vector<float> out(2 * 1000);
        AudioMixer::MixSources(out, 8000, 2);
        EXPECT_EQ(out[0], c.sample);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v));
        EXPECT_EQ(source.IsPlaying(), c.playingAfter);
    }
    // With looping, an absurd rate still ends in a finite position.
    AudioSource looping;
    looping.SetClip(Constant(0.5f, 1.0));
    looping.loop = true;
    looping.pitch = INFINITY;
    looping.Play();
    std::vector<float> out(2 * 1000);
    AudioMixer::MixSources(out, 8000, 2);
    EXPECT_TRUE(looping.IsPlaying());
    EXPECT_TRUE(std::isfinite(looping.Time()));
    // The position wraps to within the clip however many times over the step would have passed its
    // end.
    EXPECT_LT(looping.Time(), 1.0);
}

TEST_F(AudioSourceTest, LoopingStartsOver)
{
    AudioSource source;
    source.SetClip(Constant(0.1f, 0.5));
    source.loop = true;
    source.Play();
    RunFrames(20); // 0.667 s
    EXPECT_TRUE(source.IsPlaying());
    // What is left over after the end carries into the next round: 0.667 - 0.5 = 0.167 s.
    // Restarting at 0 would lose part of a frame in each round.
    EXPECT_NEAR(source.Time(), 0.1667, 1e-3);
}

TEST_F(AudioSourceTest, SourcesMixIntoOneOutput)
{
    // A ramp at half the output rate, at pitch 1: every other output sample lies halfway
    // between two of the clip's.
    std::vector<float> ramp { 0.0f, 0.2f, 0.4f, 0.6f };
    AudioSource a;
    a.SetClip(std::make_shared<AudioClip>("ramp", ramp, 1, 4000));
    a.Play();
    // A stereo clip, at half volume.
    AudioSource b;
    b.SetClip(std::make_shared<AudioClip>("lr", std::vector<float> { 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f }, 2, 8000));
    b.volume = 0.5f;
    b.Play();
    // A silent one and a stopped one change nothing.
    AudioSource muted;
    muted.SetClip(Constant(1, 1));
    muted.volume = 0;
    muted.Play();
    AudioSource stopped;
    stopped.SetClip(Constant(1, 1));

    // Filled with 9 to show that the mix replaces what was in the buffer, also in the last two
    // frames, where no source is heard any more.
    std::vector<float> out(20, 9.0f);
    AudioMixer::MixSources(out, 8000, 2);
    // The ramp alone gives 0, 0.1, 0.2 and so on up to 0.6, which is held for one more sample
    // because there is no next one to blend with. The stereo clip adds 0.5 * 0.5 = 0.25 on the
    // left for its three frames and takes 0.25 off on the right, hence the difference of 0.5
    // between the channels there.
    const float left[] = { 0.25f, 0.35f, 0.45f, 0.3f, 0.4f, 0.5f, 0.6f, 0.6f, 0, 0 };
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(out[static_cast<size_t>(2 * i)], left[i], 1e-6) << i;
        EXPECT_NEAR(out[static_cast<size_t>(2 * i + 1)], left[i] - (i < 3 ? 0.5f : 0), 1e-6) << i;
    }
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_FALSE(b.IsPlaying());
    EXPECT_TRUE(muted.IsPlaying());
    // Silence does not pause a source: its position moves on by the ten frames mixed.
    EXPECT_NEAR(muted.Time(), 10.0 / 8000, 1e-9);

    // Into a mono output a stereo pair is averaged.
    b.Play();
    // At half volume the pair is 0.25 and -0.25, which cancels out; taking the left channel alone
    // would give 0.25.
    std::vector<float> mono(2);
    AudioMixer::MixSources(mono, 8000, 1);
    EXPECT_NEAR(mono[0], 0, 1e-6);
}

TEST_F(AudioSourceTest, InactiveObjectsHoldTheirSources)
{
    SceneObject& object = Scene::CreateObject("speaker");
    AudioSource& source = object.AddComponent<AudioSource>();
    source.SetClip(Constant(0.1f, 1.0));
    source.Play();
    RunFrames(3);
    // An inactive object freezes its source without stopping it: the position stays at 0.1 s for
    // these six frames, IsPlaying remains true, and playback goes on from there once the object is
    // active again.
    object.SetActive(false);
    RunFrames(6);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.Time(), 0.1, 1.0 / 8000);
    object.SetActive(true);
    RunFrames(3);
    EXPECT_NEAR(source.Time(), 0.2, 1.0 / 8000);
    // Destroying a playing source removes it from the mix.
    object.Destroy();
    RunFrames(2);
    // The reference to the component must not be used after Destroy, so the list of sources is
    // asked instead.
    EXPECT_TRUE(AudioSource::All().empty());
}

TEST_F(AudioSourceTest, TheWavOutputHoldsWhatWasPlayed)
{
    auto clip = std::make_shared<AudioClip>("tone", std::vector<float>(4000), 1, 8000);
    auto data = clip->MutableData();
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = 0.5f * std::sin(2 * 3.14159265f * 400 * static_cast<float>(i) / 8000);
    RunFrames(3); // 0.1 s of silence first
    AudioSource source;
    source.SetClip(clip);
    source.Play();
    RunFrames(27); // to 1 s
    // Finishes the file; it has to come before soxi and the loader read it.
    AudioMixer::Stop();

    // soxi prints the samples per channel, the rate and the channel count. Run works inside the
    // folder, so the bare file name is enough.
    ASSERT_TRUE(files.Run(
        "test \"$(soxi -s mix.wav)\" = 8000 && test \"$(soxi -r mix.wav)\" = 8000 && test \"$(soxi -c mix.wav)\" = 2"));
    AudioClip::Result mix = AudioClip::Load(wavOut);
    ASSERT_TRUE(mix.Ok()) << mix.error;
    auto got = mix.clip->Data();
    ASSERT_EQ(got.size(), 16000u);
    for (size_t i = 0; i < 8000; ++i) {
        // Three frames of silence are 800 samples, so the 4000 samples of the tone fill 800 to
        // 4799, and silence follows up to 8000. The mono clip must come out the same on both
        // channels.
        float expected = i >= 800 && i < 4800 ? data[i - 800] : 0.0f;
        ASSERT_NEAR(got[2 * i], expected, 1.0 / 16000) << i;
        ASSERT_NEAR(got[2 * i + 1], expected, 1.0 / 16000) << i;
    }
}

TEST_F(AudioSourceTest, HeadlessMixerStartsOnFirstPlay)
{
    // Undoes the start made in SetUp, so that Play finds no mixer and has to bring one up itself.
    AudioMixer::Stop();
    EXPECT_EQ(AudioMixer::Instance(), nullptr);
    AudioSource source;
    source.SetClip(Constant(0.1f, 1.0));
    source.Play();
    ASSERT_NE(AudioMixer::Instance(), nullptr);
    EXPECT_FALSE(AudioMixer::Instance()->HasDevice());
    RunFrames(3);
    EXPECT_NEAR(source.Time(), 0.1, 1e-4);
}

TEST_F(AudioSourceTest, TemplatesNameTheComponentAndCopiesKeepTheClip)
{
    RegisterAudioComponents();
    const ComponentType* type = ComponentRegistry::Find("AudioSource");
    ASSERT_NE(type, nullptr);
    for (const char* field : { "volume", "pitch", "loop", "playOnAwake" })
        EXPECT_NE(type->FindField(field), nullptr) << field;
    EXPECT_NE(type->FindMethod("Play"), nullptr);

    AudioSource original;
    original.SetClip(Constant(0.1f, 1.0));
    original.volume = 0.25f;
    original.playOnAwake = true;
    std::unique_ptr<Component> copy = type->clone(original);
    // Taken before the pointer is moved into the scene object below; the move hands over ownership
    // and leaves the component at its address.
    auto& source = static_cast<AudioSource&>(*copy);
    // The copy shares the clip with the original instead of duplicating its samples.
    EXPECT_EQ(source.Clip(), original.Clip());
    EXPECT_EQ(source.volume, 0.25f);
    // Cloning alone starts nothing, even with playOnAwake set; that takes effect when the
    // component joins an object.
    EXPECT_FALSE(source.IsPlaying());
    // The copy wakes in the scene and, with playOnAwake, plays.
    SceneObject& object = Scene::CreateObject("copy");
    object.AddComponent(std::move(copy));
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_FALSE(original.IsPlaying());
    RunFrames(3);
    EXPECT_NEAR(source.Time(), 0.1, 1e-4);
}

} // namespace
} // namespace norvash::test
