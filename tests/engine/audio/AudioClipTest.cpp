/*
 * Checks decoding of Ogg, MP3 and WAV bytes into clips, the clip's sample access, and the WAV
 * writer. The suite first has sox and lame encode known signals into a shared folder, and the
 * tests then read those files back and compare rate, channels, length and pitch. Damaged copies
 * are made in memory, so the shared files stay intact for the other tests. The round trip goes the
 * other way: the writer's file is examined by sox and then loaded again.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/WavWriter.h"
#include "tests/engine/audio/AudioFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace norvash::test {
namespace {

class AudioClipTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Made once for the suite, since encoding for every test would be slow. The tests only
        // read these files or add new names, so their order does not matter.
        files = new AudioFiles();
        // One second of a known tone in each format, as the encoders write them. The Ogg file is
        // made in sox's repeatable mode: its stream serial number is random otherwise, and the
        // MP3 decoder's search for frames in those bytes (below) would answer differently from
        // run to run.
        ASSERT_TRUE(files->Run("sox -R -n -r 44100 -c 2 tone.ogg synth 1 sine 440"));
        // lame reads the WAV that sox has just written, and the && makes a failure of either tool
        // fail the setup.
        ASSERT_TRUE(files->Run(
            "sox -n -r 22050 -c 1 -b 16 tone1k.wav synth 1 sine 1000 && lame --quiet -b 64 tone1k.wav tone.mp3"));
        ASSERT_TRUE(files->Run(
            "sox -n -r 48000 -c 2 -b 16 tone.mp3.wav synth 1 sine 440 && lame --quiet tone.mp3.wav stereo.mp3"));
        // Three WAV sample layouts, 24-bit integer, 32-bit float and unsigned 8-bit, each need
        // their own conversion to float.
        ASSERT_TRUE(files->Run("sox -n -r 8000 -c 1 -b 24 tone24.wav synth 0.5 sine 500"));
        ASSERT_TRUE(files->Run("sox -n -r 16000 -c 2 -e floating-point -b 32 tonef.wav synth 0.5 sine 250"));
        ASSERT_TRUE(files->Run("sox -n -r 8000 -c 1 -b 8 -e unsigned-integer tone8.wav synth 0.5 sine 400"));
        // Noise, so that the compressed audio spans many pages and frames.
        ASSERT_TRUE(files->Run("sox -n -r 22050 -c 1 -b 16 noise.wav synth 5 whitenoise vol 0.5 && sox noise.wav "
                               "noise.ogg && lame --quiet noise.wav noise.mp3"));
    }
    static void TearDownTestSuite() { delete files; }
    // Static because googletest builds a new fixture object for each test, while the files must
    // outlast them all.
    static inline AudioFiles* files = nullptr;
};

struct Expected {
    const char* file;
    int frequency;
    int channels;
    double seconds;
    double secondsTolerance; // MP3 frames round the length up
    double tone;
};

TEST_F(AudioClipTest, DecodesEncodedTones)
{
    const Expected cases[] = {
        { "tone.ogg", 44100, 2, 1.0, 0.001, 440 },
        { "tone.mp3", 22050, 1, 1.0, 0.06, 1000 },
        { "stereo.mp3", 48000, 2, 1.0, 0.06, 440 },
        { "tone24.wav", 8000, 1, 0.5, 0, 500 },
        { "tonef.wav", 16000, 2, 0.5, 0, 250 },
        { "tone8.wav", 8000, 1, 0.5, 0, 400 },
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.file);
        AudioClip::Result result = AudioClip::Decode(e.file, files->Read(e.file));
        ASSERT_TRUE(result.Ok()) << result.error;
        const AudioClip& clip = *result.clip;
        EXPECT_EQ(clip.Name(), e.file);
        EXPECT_EQ(clip.Frequency(), e.frequency);
        EXPECT_EQ(clip.Channels(), e.channels);
        // The WAV rows allow no deviation in length; the 1e-9 only absorbs floating-point
        // rounding.
        EXPECT_NEAR(clip.LengthSeconds(), e.seconds, e.secondsTolerance + 1e-9);
        // Data holds one float per channel per sample: a second of stereo at 44100 Hz is 88200
        // floats.
        EXPECT_EQ(clip.Data().size(), static_cast<size_t>(clip.LengthSamples()) * static_cast<size_t>(e.channels));
        // Three percent is 13.2 Hz at 440 and 30 Hz at 1000, far too little for a wrong rate or
        // mixed-up channels to pass.
        EXPECT_NEAR(ToneFrequency(clip.Data(), clip.Channels(), clip.Frequency()), e.tone, e.tone * 0.03);
        float peak = 0;
        for (float v : clip.Data())
            peak = std::max(peak, std::fabs(v));
        // The lower bound catches samples scaled too small. The upper one leaves room above 1
        // because lossy decoding can overshoot a loud tone.
        EXPECT_GT(peak, 0.5f);
        EXPECT_LE(peak, 1.05f);
    }
}

TEST_F(AudioClipTest, EndingChoosesTheDecoderInAnyCase)
{
    auto ogg = files->Read("tone.ogg");
    EXPECT_TRUE(AudioClip::Decode("SOUND.OGG", ogg).Ok());
    // Ogg bytes under an MP3 name go to the MP3 decoder, which finds no frames in them.
    EXPECT_FALSE(AudioClip::Decode("sound.mp3", ogg).Ok());
    AudioClip::Result unknown = AudioClip::Decode("sound.flac", ogg);
    EXPECT_FALSE(unknown.Ok());
    EXPECT_NE(unknown.error.find("sound.flac"), std::string::npos);

    AudioClip::Result missing = AudioClip::Load(files->Path("absent.ogg").string());
    EXPECT_FALSE(missing.Ok());
    EXPECT_NE(missing.error.find("absent.ogg"), std::string::npos);
}

TEST_F(AudioClipTest, BrokenFilesGiveAnErrorValue)
{
    auto ogg = files->Read("tone.ogg");
    auto mp3 = files->Read("tone.mp3");
    auto wav = files->Read("tone24.wav");
    std::vector<uint8_t> text { 'n', 'o', 't', ' ', 's', 'o', 'u', 'n', 'd' };
    std::vector<uint8_t> noise(5000);
    // A fixed seed gives the same noise on every run. The top byte is taken because the low bits
    // of such a generator repeat quickly.
    uint32_t seed = 12345;
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    std::vector<uint8_t> oggHead(ogg.begin(), ogg.begin() + 60);
    std::vector<uint8_t> oggCorrupt = ogg;
    // Starts at 28 to spare the first page's header, so the bytes still begin like an Ogg file and
    // the damage lies in the codec's headers. XOR with a nonzero value changes every byte it
    // touches.
    for (size_t i = 28; i < 200 && i < oggCorrupt.size(); ++i)
        oggCorrupt[i] ^= 0x5A;
    // 12 bytes of RIFF header, 8 of chunk header and the shortest format body of 16 make 36, so no
    // data chunk can be left.
    std::vector<uint8_t> wavNoData(wav.begin(), wav.begin() + 36);
    std::vector<uint8_t> wavBadFormat = wav;
    wavBadFormat[20] = 7; // mu-law: not a format the decoder reads
    std::vector<uint8_t> wavHugeChunk = wav;
    // Bytes 16 to 19 are the format chunk's little-endian size, now 0x7FFFFFFF. Adding an offset
    // to that would overflow a signed 32-bit integer.
    wavHugeChunk[16] = 0xFF, wavHugeChunk[17] = 0xFF, wavHugeChunk[18] = 0xFF, wavHugeChunk[19] = 0x7F;

    struct Case {
        const char* what;
        const char* name;
        // A view only: the vectors above must outlive the table. An empty initialiser gives a span
        // of no bytes.
        std::span<const uint8_t> bytes;
    };
    const Case cases[] = {
        { "empty ogg", "a.ogg", {} },
        { "empty mp3", "a.mp3", {} },
        { "empty wav", "a.wav", {} },
        { "text as ogg", "a.ogg", text },
        { "text as mp3", "a.mp3", text },
        { "noise as ogg", "a.ogg", noise },
        { "noise as wav", "a.wav", noise },
        { "ogg cut inside its headers", "a.ogg", oggHead },
        { "ogg with corrupt headers", "a.ogg", oggCorrupt },
        { "wav without data", "a.wav", wavNoData },
        { "wav of an unknown format", "a.wav", wavBadFormat },
        { "wav format chunk past the end", "a.wav", wavHugeChunk },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioClip::Result result = AudioClip::Decode(c.name, c.bytes);
        EXPECT_FALSE(result.Ok());
        EXPECT_FALSE(result.error.empty());
    }
}

TEST_F(AudioClipTest, TruncatedFilesKeepWhatDecodes)
{
    // A download cut short plays what arrived.
    for (const char* name : { "noise.ogg", "noise.mp3", "noise.wav" }) {
        SCOPED_TRACE(name);
        auto bytes = files->Read(name);
        // The WAV header still announces the full length, so the decoder has to go by the bytes
        // present.
        bytes.resize(bytes.size() / 2);
        AudioClip::Result result = AudioClip::Decode(name, bytes);
        ASSERT_TRUE(result.Ok()) << result.error;
        // Half of five seconds is about 2.5 s; the margin allows for headers and uneven
        // compression.
        EXPECT_GT(result.clip->LengthSeconds(), 1.5);
        EXPECT_LT(result.clip->LengthSeconds(), 3.5);
    }
}

TEST(AudioClip, DataInAndOutStaysInsideTheClip)
{
    // Four samples of two channels, eight floats in all. Offsets count samples, while the returned
    // counts are floats.
    AudioClip clip("Mic", 4, 2, 8000);
    EXPECT_EQ(clip.LengthSamples(), 4);
    EXPECT_DOUBLE_EQ(clip.LengthSeconds(), 4.0 / 8000);
    const float in[] = { 1, 2, 3, 4, 5, 6 };
    EXPECT_EQ(clip.SetData(in, 2), 4u); // two samples of two channels fit from sample 2
    EXPECT_EQ(clip.SetData(in, 4), 0u);
    EXPECT_EQ(clip.SetData(in, -3), 6u); // a negative offset counts as 0
    float out[8] = {};
    // The writes have left 1 2 3 4 5 6 3 4. Reading from sample 1 skips two floats and yields 3 4
    // 5 6 3 4, so the last two places of out stay untouched.
    EXPECT_EQ(clip.GetData(out, 1), 6u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[4], 3);
    EXPECT_EQ(out[5], 4);

    AudioClip odd("odd", std::vector<float> { 1, 2, 3 }, 2, 0);
    EXPECT_EQ(odd.LengthSamples(), 1); // a partial sample is dropped
    // A rate of 0 is raised to 1, which keeps a length in seconds computable.
    EXPECT_EQ(odd.Frequency(), 1);
}

TEST_F(AudioClipTest, WavWriterRoundTripsThroughSox)
{
    std::string path = files->Path("written.wav").string();
    WavWriter writer;
    ASSERT_TRUE(writer.Open(path, 8000, 2));
    std::vector<float> samples;
    for (int i = 0; i < 8000; ++i) {
        samples.push_back(0.5f * std::sin(2 * 3.14159265f * 300 * i / 8000.0f));
        // The right channel is constant except for a NaN and two values out of range at samples 10
        // to 12.
        samples.push_back(i == 10 ? NAN : i == 11 ? 3.0f : i == 12 ? -3.0f : 0.25f);
    }
    writer.Write(samples);
    writer.Flush();
    // Readable while still open: the header is up to date after a flush.
    ASSERT_TRUE(files->Run("test \"$(soxi -s written.wav)\" = 8000 && test \"$(soxi -c written.wav)\" = 2"));
    writer.Close();

    AudioClip::Result back = AudioClip::Load(path);
    ASSERT_TRUE(back.Ok()) << back.error;
    ASSERT_EQ(back.clip->LengthSamples(), 8000);
    auto data = back.clip->Data();
    // The odd stride of 97 makes the checks alternate between left and right channel.
    for (size_t i = 0; i < samples.size(); i += 97) {
        if (i / 2 < 10 || i / 2 > 12) {
            // 1/32000 is slightly more than one step of a 16-bit sample, 1/32768.
            EXPECT_NEAR(data[i], samples[i], 1.0 / 32000);
        }
    }
    // Right-channel index is 2 * i + 1, so sample 10 is at 21: NaN comes back as silence, and 3
    // and -3 are clipped to full scale.
    EXPECT_EQ(data[21], 0.0f);
    EXPECT_NEAR(data[23], 1.0f, 1e-4);
    EXPECT_NEAR(data[25], -1.0f, 1e-4);
    EXPECT_NEAR(ToneFrequency(data, 2, 8000), 300, 3);

    std::string error;
    // The writer was closed above and is used again here; a failed open must name the path in its
    // error.
    EXPECT_FALSE(writer.Open(files->Path("no/such/folder/x.wav").string(), 8000, 1, &error));
    EXPECT_NE(error.find("x.wav"), std::string::npos);
}

} // namespace
} // namespace norvash::test
