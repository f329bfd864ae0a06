#include "engine/audio/AudioClip.h"
#include "engine/audio/WavWriter.h"
#include "tests/e2e/DemoServerProcess.h"
#include "tests/e2e/TestFolder.h"
#include "tools/sprpack/PngImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

namespace norvash::e2e {
namespace {

namespace fs = std::filesystem;
using test::ClientBinary;

constexpr int kVoiceRate = 8000;

// Something like a voice: a fundamental gliding from 140 to 260 Hz with its first harmonics,
// in syllables of a quarter of a second, so that any shift or garbling of the clip shows in
// the correlation.
std::vector<float> Voice(double seconds)
{
    std::vector<float> samples(static_cast<size_t>(seconds * kVoiceRate));
    double phase = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        double t = static_cast<double>(i) / kVoiceRate;
        double f = 140 + 120 * (0.5 + 0.5 * std::sin(2 * std::numbers::pi * 0.7 * t));
        phase += 2 * std::numbers::pi * f / kVoiceRate;
        double syllable = std::pow(std::sin(std::numbers::pi * std::fmod(t, 0.25) / 0.25), 2);
        double v = 0.5 * std::sin(phase) + 0.25 * std::sin(2 * phase) + 0.12 * std::sin(3 * phase);
        samples[i] = static_cast<float>(0.8 * syllable * v);
    }
    return samples;
}

// Channel 0 of a clip at 8000 Hz, taking every sample that falls on the voice rate's grid
// from a start (the mixer plays a clip of the voice rate by interpolating between its samples).
std::vector<float> Decimate(const AudioClip& clip, size_t start)
{
    const size_t step = static_cast<size_t>(clip.Frequency() / kVoiceRate);
    const size_t channels = static_cast<size_t>(clip.Channels());
    std::vector<float> out;
    for (size_t i = start; i < static_cast<size_t>(clip.LengthSamples()); i += step)
        out.push_back(clip.Data()[i * channels]);
    return out;
}

// The normalized correlation of a with b shifted by lag samples, over b's length.
double Correlation(const std::vector<float>& a, const std::vector<float>& b, size_t lag)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < b.size() && lag + i < a.size(); ++i) {
        ab += static_cast<double>(a[lag + i]) * b[i];
        aa += static_cast<double>(a[lag + i]) * a[lag + i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// Two players in the demo's lobby, headless: one holds the "Mic" button for two seconds with a
// WAV file for a microphone, and the other's sound output must then carry that voice.
TEST(VoiceE2ETest, AVoiceRecordedByOnePlayerIsHeardByTheOther)
{
    if (!fs::exists(ClientBinary()))
        GTEST_SKIP() << "the client binary " << ClientBinary() << " has not been built";
    fs::path folder = TestFolder("voice");
    DemoServerProcess server(folder);

    std::vector<float> voice = Voice(3);
    WavWriter writer;
    ASSERT_TRUE(writer.Open((folder / "voice.wav").string(), kVoiceRate, 1));
    writer.Write(voice);
    writer.Close();

    // Both run on the real-time clock, so that the listener is in the lobby and still playing
    // when the speaker talks. The login shows once the loading screen has hidden (about 4 s);
    // the "Mic" button sits at the right end of the bet's row on a 1080 x 1920 screen.
    auto run = [&](const std::string& name, const std::string& script, std::vector<std::string> extra) {
        fs::path input = folder / (name + ".txt");
        std::ofstream(input) << script;
        std::vector<std::string> argv { ClientBinary().string(), "--headless", "--size", "1080x1920", "--server",
            "127.0.0.1:" + std::to_string(server.Port()), "--assets", server.AssetsUrl(), "--data-dir",
            (folder / (name + "-data")).string(), "--input", input.string(), "--log",
            (folder / (name + ".log")).string() };
        argv.insert(argv.end(), extra.begin(), extra.end());
        return std::make_unique<test::ChildProcess>(argv, folder / (name + ".out"), folder / (name + ".err"));
    };
    const std::string login = "4.5 text NAME\n5.0 key Return down\n5.1 key Return up\n";
    auto loginAs = [&](const std::string& name) {
        std::string s = login;
        s.replace(s.find("NAME"), 4, name);
        return s;
    };
    auto listener
        = run("listener", loginAs("Bo"), { "--exit-after", "14", "--audio-out", (folder / "heard.wav").string() });
    auto speaker = run("speaker", loginAs("Ann") + "8.0 down 860 1566\n10.0 up 860 1566\n",
        { "--exit-after", "11.5", "--mic", (folder / "voice.wav").string(), "--screenshot",
            "7.5:" + (folder / "speaker.png").string() });
    ASSERT_EQ(speaker->Wait(std::chrono::seconds(60)), 0) << test::ReadText(folder / "speaker.err");
    ASSERT_EQ(listener->Wait(std::chrono::seconds(60)), 0) << test::ReadText(folder / "listener.err");

    // The press must have landed on the button.
    sprpack::PngImage shot = sprpack::PngImage::Read(folder / "speaker.png");
    const uint8_t* at = shot.At(860, 1566);
    EXPECT_TRUE(std::abs(at[0] - 0x3b) < 12 && std::abs(at[1] - 0x82) < 12 && std::abs(at[2] - 0xf6) < 12)
        << "no button where the speaker presses";

    auto lines = server.LogLines();
    auto relayed = std::find_if(lines.begin(), lines.end(),
        [](const std::string& l) { return l.starts_with("Mic ") && l.ends_with(" relayed to 1"); });
    ASSERT_NE(relayed, lines.end()) << test::ReadText(folder / "server.log");

    AudioClip::Result heard = AudioClip::Load((folder / "heard.wav").string());
    ASSERT_TRUE(heard) << heard.error;
    ASSERT_EQ(heard.clip->Frequency() % kVoiceRate, 0);
    const size_t step = static_cast<size_t>(heard.clip->Frequency() / kVoiceRate);
    // The voice's first 1.8 s (the speaker held the button for two seconds), found in the
    // output at the voice rate: first roughly, by its first half second (the lobby plays other
    // sounds too), then at the best of the mixer's sample positions around that.
    std::vector<float> said(voice.begin(), voice.begin() + 18 * kVoiceRate / 10);
    std::vector<float> opening(voice.begin(), voice.begin() + kVoiceRate / 2);
    std::vector<float> coarse = Decimate(*heard.clip, 0);
    size_t found = 0;
    double roughly = 0;
    for (size_t lag = 0; lag + said.size() <= coarse.size(); ++lag)
        if (double c = Correlation(coarse, opening, lag); c > roughly) {
            roughly = c;
            found = lag;
        }
    double best = 0;
    for (size_t phase = 0; phase < 2 * step; ++phase) {
        size_t start = (found > 0 ? found - 1 : 0) * step + phase;
        best = std::max(best, Correlation(Decimate(*heard.clip, start), said, 0));
    }
    EXPECT_GT(best, 0.95) << "the listener's output does not carry the speaker's voice";
}

} // namespace
} // namespace norvash::e2e
