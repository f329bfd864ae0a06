#include "engine/audio/AudioClip.h"
#include "engine/audio/WavWriter.h"
#include "tests/e2e/DemoServerProcess.h"
#include "tests/e2e/Pixels.h"
#include "tests/e2e/TestFolder.h"
#include "tools/sprpack/PngImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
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

// Every step-th sample of a signal from a start.
std::vector<float> Every(const std::vector<float>& signal, size_t start, size_t step, size_t count)
{
    std::vector<float> out;
    for (size_t i = start; i < signal.size() && out.size() < count; i += step)
        out.push_back(signal[i]);
    return out;
}

// The normalized correlation of a with b shifted by lag samples, over b's length.
double Correlation(const std::vector<float>& a, const std::vector<float>& b, size_t lag = 0)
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
    // the speaker presses the "Mic" button where the lobby's layout puts it. The lobby
    // plays a sound when a player arrives (about 5 s) and at each roll of the die (every 11 s
    // from the server's start); the speaker talks between them.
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
        = run("listener", loginAs("Bo"), { "--exit-after", "18", "--audio-out", (folder / "heard.wav").string() });
    const std::string mic = At(demo::LobbyLayout(1080, 1920).mic);
    auto speaker = run("speaker", loginAs("Ann") + "12.5 down " + mic + "\n14.5 up " + mic + "\n",
        { "--exit-after", "16", "--mic", (folder / "voice.wav").string(), "--screenshot",
            "12.0:" + (folder / "speaker.png").string() });
    ASSERT_EQ(speaker->Wait(std::chrono::seconds(60)), 0) << test::ReadText(folder / "speaker.err");
    ASSERT_EQ(listener->Wait(std::chrono::seconds(60)), 0) << test::ReadText(folder / "listener.err");

    // The press must have landed on the button.
    sprpack::PngImage shot = sprpack::PngImage::Read(folder / "speaker.png");
    EXPECT_GT(Share(shot, demo::LobbyLayout(1080, 1920).mic, 1, 8, { 0x3b, 0x82, 0xf6 }), 0.9)
        << "no button where the speaker presses";

    auto lines = server.LogLines();
    auto relayed = std::find_if(lines.begin(), lines.end(),
        [](const std::string& l) { return l.starts_with("Mic ") && l.ends_with(" relayed to 1"); });
    ASSERT_NE(relayed, lines.end()) << test::ReadText(folder / "server.log");

    AudioClip::Result heard = AudioClip::Load((folder / "heard.wav").string());
    ASSERT_TRUE(heard) << heard.error;
    ASSERT_EQ(heard.clip->Frequency() % 1000, 0);
    ASSERT_EQ(heard.clip->Frequency() % kVoiceRate, 0);
    std::vector<float> out;
    for (int i = 0; i < heard.clip->LengthSamples(); ++i)
        out.push_back(heard.clip->Data()[static_cast<size_t>(i * heard.clip->Channels())]);
    const auto step = static_cast<size_t>(heard.clip->Frequency() / kVoiceRate);
    const auto perMs = static_cast<size_t>(heard.clip->Frequency() / 1000);

    // The voice's first 1.8 s (the speaker held the button for two seconds). The mixer plays
    // the clip by interpolating between its samples, so at the right start every step-th output
    // sample is one of the clip's. Found first to the millisecond, then to the output sample.
    std::vector<float> said(voice.begin(), voice.begin() + 18 * kVoiceRate / 10);
    std::vector<float> saidMs = Every(said, 0, kVoiceRate / 1000, said.size());
    std::vector<float> outMs = Every(out, 0, perMs, out.size());
    size_t roughly = 0;
    double roughBest = -1;
    for (size_t lag = 0; lag + saidMs.size() <= outMs.size(); ++lag)
        if (double c = Correlation(outMs, saidMs, lag); c > roughBest) {
            roughBest = c;
            roughly = lag;
        }
    size_t start = 0;
    double best = -1;
    for (size_t s = roughly * perMs > 2 * perMs ? (roughly - 2) * perMs : 0; s <= (roughly + 2) * perMs; ++s)
        if (double c = Correlation(Every(out, s, step, said.size()), said); c > best) {
            best = c;
            start = s;
        }
    std::vector<float> got = Every(out, start, step, said.size());
    // The lobby plays sounds of its own now and then (a roll of the die, a player joining), and
    // one may fall on the voice: most tenths of a second must match, not all.
    int matching = 0, tenths = 0;
    for (size_t w = 0; w + kVoiceRate / 10 <= said.size(); w += kVoiceRate / 10, ++tenths) {
        std::vector<float> part(
            said.begin() + static_cast<long>(w), said.begin() + static_cast<long>(w + kVoiceRate / 10));
        matching += Correlation(got, part, w) > 0.98 ? 1 : 0;
    }
    std::cout << "voice found at " << static_cast<double>(start) / heard.clip->Frequency() << " s, correlation " << best
              << ", " << matching << " of " << tenths << " tenths matching\n";
    EXPECT_GE(matching, tenths * 3 / 4) << "the listener's output does not carry the speaker's voice";
    EXPECT_GT(best, 0.9);
}

} // namespace
} // namespace norvash::e2e
