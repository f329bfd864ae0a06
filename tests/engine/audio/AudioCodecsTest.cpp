#include "engine/audio/AudioCodecs.h"
#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"
#include "tests/engine/audio/AudioFiles.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/LoadedLibraries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace norvash {
namespace {

using test::IsLoaded;

// Notes, in each frame's update, whether either decoder library is loaded by then.
class LoadWatch : public Component {
public:
    std::vector<bool> loaded;
    void Update() override { loaded.push_back(IsLoaded("libvorbisfile") || IsLoaded("libmpg123")); }
};

class AudioCodecsTest : public test::EngineFixture {
protected:
    static void SetUpTestSuite()
    {
        files = new test::AudioFiles();
        ASSERT_TRUE(files->Run("sox -R -n -r 22050 -c 1 tone.ogg synth 0.5 sine 440"));
        ASSERT_TRUE(
            files->Run("sox -n -r 22050 -c 1 -b 16 tone.wav synth 0.5 sine 440 && lame --quiet tone.wav tone.mp3"));
        ogg = new std::vector<uint8_t>(files->Read("tone.ogg"));
        mp3 = new std::vector<uint8_t>(files->Read("tone.mp3"));
        wav = new std::vector<uint8_t>(files->Read("tone.wav"));
    }
    static void TearDownTestSuite()
    {
        delete ogg;
        delete mp3;
        delete wav;
        delete files;
    }
    void TearDown() override
    {
        AudioCodecs::SetVorbisFileNames(AudioCodecs::DefaultVorbisFileNames());
        AudioCodecs::SetMpg123Names(AudioCodecs::DefaultMpg123Names());
        EngineFixture::TearDown();
    }

    static inline test::AudioFiles* files = nullptr;
    static inline std::vector<uint8_t>* ogg = nullptr;
    static inline std::vector<uint8_t>* mp3 = nullptr;
    static inline std::vector<uint8_t>* wav = nullptr;
};

// The first frames run without either decoder library; the first Ogg clip opens libvorbisfile
// only, and the first MP3 clips, decoded on two threads at once, open libmpg123.
TEST_F(AudioCodecsTest, TheFirstFrameRunsWithoutTheDecoders)
{
    if (AudioCodecs::Used())
        GTEST_SKIP() << "an earlier test in this process has decoded Ogg or MP3";
    auto& watch = Scene::CreateObject("watch").AddComponent<LoadWatch>();
    RunFrames(2);
    EXPECT_EQ(watch.loaded, (std::vector<bool> { false, false }));
    ASSERT_TRUE(AudioClip::Decode("tone.wav", *wav).Ok());
    EXPECT_FALSE(IsLoaded("libvorbisfile") || IsLoaded("libmpg123"));

    AudioClip::Result first = AudioClip::Decode("tone.ogg", *ogg);
    ASSERT_TRUE(first.Ok()) << first.error;
    EXPECT_EQ(first.clip->Frequency(), 22050);
    EXPECT_TRUE(IsLoaded("libvorbisfile"));
    EXPECT_FALSE(IsLoaded("libmpg123"));

    AudioClip::Result onWorkers[2];
    std::thread a([&] { onWorkers[0] = AudioClip::Decode("tone.mp3", *mp3); });
    std::thread b([&] { onWorkers[1] = AudioClip::Decode("tone.mp3", *mp3); });
    a.join();
    b.join();
    for (const AudioClip::Result& result : onWorkers) {
        ASSERT_TRUE(result.Ok()) << result.error;
        EXPECT_EQ(result.clip->LengthSamples(), onWorkers[0].clip->LengthSamples());
    }
    EXPECT_TRUE(IsLoaded("libmpg123"));
    RunFrames(1);
    EXPECT_TRUE(watch.loaded.back());
    EXPECT_TRUE(logLines.empty()) << testing::PrintToString(logLines);
}

// A decoder library that is missing, or is not the library it should be, fails every clip of
// its kind as bytes that do not decode, with the reason; one error line says why, the other
// formats go on decoding, and once the library is found again its clips decode.
TEST_F(AudioCodecsTest, WithoutTheLibraryClipsFailAndTheClientGoesOn)
{
    struct Case {
        const char* what;
        const char* file;
        const std::vector<uint8_t>& bytes;
        void (*setNames)(std::vector<std::string>);
        std::vector<std::string> names;
        std::vector<std::string> defaults;
        std::string error; // the start of the logged line and of each clip's error
        std::string named; // a name the error holds
    };
    const Case cases[] = {
        { "no libvorbisfile", "a.ogg", *ogg, AudioCodecs::SetVorbisFileNames, { "libnorvash-absent-vorbisfile.so.3" },
            AudioCodecs::DefaultVorbisFileNames(),
            "Ogg Vorbis decoder unavailable: libvorbisfile could not be loaded: ",
            "libnorvash-absent-vorbisfile.so.3" },
        { "no libmpg123", "a.mp3", *mp3, AudioCodecs::SetMpg123Names, { "libnorvash-absent-mpg123.so.0" },
            AudioCodecs::DefaultMpg123Names(),
            "MP3 decoder unavailable: libmpg123 could not be loaded: ", "libnorvash-absent-mpg123.so.0" },
        { "libvorbisfile as libmpg123", "a.mp3", *mp3, AudioCodecs::SetMpg123Names,
            AudioCodecs::DefaultVorbisFileNames(), AudioCodecs::DefaultMpg123Names(),
            "MP3 decoder unavailable: libmpg123 could not be used: lacks ", "mpg123_new" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logLines.clear();
        c.setNames(c.names);
        AudioClip::Result failed[] = { AudioClip::Decode(c.file, c.bytes), AudioClip::Decode(c.file, c.bytes) };
        for (const AudioClip::Result& result : failed) {
            EXPECT_FALSE(result.Ok());
            EXPECT_TRUE(result.error.starts_with(c.error)) << result.error;
            EXPECT_NE(result.error.find(c.named), std::string::npos) << result.error;
        }
        EXPECT_EQ(logLines, std::vector<std::string> { "error: " + failed[0].error });
        EXPECT_TRUE(AudioClip::Decode("a.wav", *wav).Ok());
        RunFrames(1);

        c.setNames(c.defaults);
        AudioClip::Result later = AudioClip::Decode(c.file, c.bytes);
        EXPECT_TRUE(later.Ok()) << later.error;
        EXPECT_EQ(logLines.size(), 1u);
    }
}

} // namespace
} // namespace norvash
