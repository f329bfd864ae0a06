#include "gui/Voice.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Microphone.h"
#include "engine/scene/Resources.h"
#include "engine/ui/EventSystem.h"
#include "gui/ButtonNode.h"
#include "tests/gui/GuiFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <numbers>

namespace norvash {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// What the microphone file starts with, and the bytes each sample must be sent as: the sample
// × 127 truncated toward zero, held to -127..127, and silence for what is not a finite number.
struct SampleCase {
    float sample;
    int8_t sent;
};
const SampleCase kSamples[] = {
    { 1.0f, 127 },
    { -1.0f, -127 },
    { 0.5f, 63 },
    { -0.5f, -63 },
    { 0.999f, 126 },
    { 0.0f, 0 },
    { -0.001f, 0 },
    { 1.5f, 127 },
    { -3.0f, -127 },
    { 1e30f, 127 },
    { kInf, 0 },
    { -kInf, 0 },
    { std::numeric_limits<float>::quiet_NaN(), 0 },
};
constexpr int kFrameSamples = 8000 / 30; // what the microphone takes in per frame, about

// The client with a WAV file for a microphone, and the headless mixer writing what it plays
// to another: the file starts with the sample table, then a 440 Hz tone at half scale.
class VoiceTest : public test::GuiFixture {
protected:
    void SetUp() override
    {
        for (const auto& c : kSamples)
            micSamples.push_back(c.sample);
        for (int i = 0; i < 8 * Voice::kFrequency; ++i)
            micSamples.push_back(
                0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * i / Voice::kFrequency)));
        WriteFloatWav(folder / "mic.wav", micSamples, Voice::kFrequency);
        GuiFixture::SetUp();
        if (HasFatalFailure())
            return;
        AudioOptions options;
        options.headless = true;
        options.micWav = (folder / "mic.wav").string();
        options.outputWav = (folder / "out.wav").string();
        std::string error;
        ASSERT_TRUE(AudioMixer::Start(options, nullptr, &error)) << error;
        Send("Mic", Map({ { "type", "Button" } }));
    }
    void TearDown() override
    {
        AudioMixer::Stop();
        GuiFixture::TearDown();
    }

    // 32-bit float samples, which carry values beyond -1..1, infinities and NaN as they are.
    static void WriteFloatWav(const std::filesystem::path& path, const std::vector<float>& samples, int rate)
    {
        auto u32 = [](std::ofstream& out, uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [](std::ofstream& out, uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        const auto bytes = static_cast<uint32_t>(samples.size() * 4);
        std::ofstream out(path, std::ios::binary);
        out.write("RIFF", 4);
        u32(out, 36 + bytes);
        out.write("WAVEfmt ", 8);
        u32(out, 16);
        u16(out, 3); // IEEE float
        u16(out, 1);
        u32(out, static_cast<uint32_t>(rate));
        u32(out, static_cast<uint32_t>(rate) * 4);
        u16(out, 4);
        u16(out, 32);
        out.write("data", 4);
        u32(out, bytes);
        out.write(reinterpret_cast<const char*>(samples.data()), bytes);
    }

    // Runs frames, keeping the payloads of the mic messages the server receives.
    void Frames(int n, const std::function<void()>& queue = {})
    {
        for (int i = 0; i < n; ++i) {
            Frame(i == 0 ? queue : std::function<void()>());
            for (const auto& f : peer->PollAll())
                if (f.type == PacketType::mic)
                    mics.emplace_back(f.frame.begin() + 4, f.frame.end());
        }
    }
    void PointerTo(InputEvent::Kind kind, Vec2 at)
    {
        Frames(1, [&] { input.QueuePointer(kind, at); });
    }
    SceneObject& Mic() { return *Find("Mic"); }
    void PressMic()
    {
        Frames(1, [&] { PressEvents(CentreOf(Mic())); });
    }
    void ReleaseMic()
    {
        Frames(1, [&] { ReleaseEvents(CentreOf(Mic())); });
    }
    void PressEvents(Vec2 at)
    {
        input.QueuePointer(InputEvent::Kind::PointerMove, at);
        input.QueuePointer(InputEvent::Kind::PointerDown, at);
    }
    void ReleaseEvents(Vec2 at)
    {
        input.QueuePointer(InputEvent::Kind::PointerMove, at);
        input.QueuePointer(InputEvent::Kind::PointerUp, at);
    }

    void SendMic(const std::vector<int8_t>& bytes)
    {
        OutPacket p(PacketType::mic);
        for (int8_t b : bytes)
            p.GetWriter().WriteSByte(b);
        peer->Send(std::move(p));
    }
    AudioSource& VoiceSource() { return *Main::instance->audioSource.Get(); }

    // The byte each recorded sample must become.
    int8_t Expected(size_t i) const
    {
        if (i < std::size(kSamples))
            return kSamples[i].sent;
        return static_cast<int8_t>(std::trunc(micSamples[i] * 127.0f));
    }

    test::TempFolder folder { "voice" };
    std::vector<float> micSamples;
    std::vector<std::vector<int8_t>> mics;
};

TEST_F(VoiceTest, AOneSecondPressSendsTheSecondAsBytesHeldToFullScale)
{
    PressMic();
    EXPECT_TRUE(Microphone::IsRecording());
    Frames(29);
    EXPECT_TRUE(mics.empty()) << "nothing leaves while the button is held";
    ReleaseMic();
    Frames(2);
    ASSERT_EQ(mics.size(), 1u);
    const std::vector<int8_t>& sent = mics[0];
    EXPECT_NEAR(static_cast<double>(sent.size()), 8000, kFrameSamples + 1);
    EXPECT_TRUE(Logged("Recorded " + std::to_string(sent.size()) + " 40000 1"));
    for (size_t i = 0; i < std::size(kSamples) && i < sent.size(); ++i)
        EXPECT_EQ(sent[i], kSamples[i].sent) << "sample " << kSamples[i].sample;
    size_t wrong = 0;
    for (size_t i = 0; i < sent.size(); ++i)
        wrong += sent[i] != Expected(i) ? 1 : 0;
    EXPECT_EQ(wrong, 0u) << "the tone after the table";
    EXPECT_FALSE(Microphone::IsRecording());
    EXPECT_EQ(Mic().GetComponent<AudioSource>(), nullptr) << "the recording's audio source goes with it";
    EXPECT_TRUE(Reports().empty()) << "a Mic button reports no click";
}

TEST_F(VoiceTest, AHoldPastTheLimitIsSentAtTheLimitAndTheLaterReleaseSendsNothing)
{
    PressMic();
    int frames = 0;
    while (mics.empty() && frames < 200) {
        Frames(1);
        ++frames;
    }
    // Sent in the frame that reaches 5.2 s, and written to the link in the next.
    EXPECT_NEAR(frames, Voice::kLimitSeconds * 30, 2);
    ASSERT_EQ(mics.size(), 1u);
    EXPECT_EQ(mics[0].size(), 40000u) << "the whole 5-second buffer";
    EXPECT_TRUE(Logged("Recorded 40000 40000 1"));
    Frames(30);
    ReleaseMic();
    Frames(10);
    EXPECT_EQ(mics.size(), 1u);
}

TEST_F(VoiceTest, LeavingTheButtonSendsAtOnce)
{
    PressMic();
    Frames(15);
    PointerTo(InputEvent::Kind::PointerMove, { 5, 5 });
    Frames(1);
    ASSERT_EQ(mics.size(), 1u);
    EXPECT_NEAR(static_cast<double>(mics[0].size()), 4000, 2 * kFrameSamples);
    PointerTo(InputEvent::Kind::PointerUp, { 5, 5 });
    Frames(170);
    EXPECT_EQ(mics.size(), 1u);
}

// A scroll view or anything else may take the press over, so that neither a click nor a leave
// comes: letting go of the pointer still ends the recording there and then.
TEST_F(VoiceTest, LettingGoWithoutClickOrLeaveSendsAtOnce)
{
    PressMic();
    Frames(15);
    // The pointer is let go in a frame whose event processing this press does not see.
    EventSystem::Reset();
    PointerTo(InputEvent::Kind::PointerUp, CentreOf(Mic()));
    Frames(1);
    ASSERT_EQ(mics.size(), 1u);
    EXPECT_FALSE(Microphone::IsRecording());
}

TEST_F(VoiceTest, TheLimitOfASentRecordingDoesNotCutTheNextOneShort)
{
    PressMic();
    Frames(29);
    ReleaseMic(); // at 1 s
    Frames(29);
    PressMic(); // at 2 s
    Frames(135); // to 6.5 s, past the first press's 5.2 s
    EXPECT_EQ(mics.size(), 1u) << "the first recording's wait sent the second one";
    EXPECT_TRUE(Microphone::IsRecording());
    ReleaseMic();
    Frames(2);
    ASSERT_EQ(mics.size(), 2u);
    EXPECT_NEAR(static_cast<double>(mics[1].size()), 36000, kFrameSamples + 1);
    Frames(40); // past the second press's own limit
    EXPECT_EQ(mics.size(), 2u);
}

TEST_F(VoiceTest, AButtonDestroyedWhileItRecordsFreesTheMicrophoneAndSendsNothing)
{
    Vec2 at = CentreOf(Mic());
    PressMic();
    Frames(10);
    SendPath("Mic");
    Frames(1);
    EXPECT_EQ(Find("Mic"), nullptr);
    EXPECT_FALSE(Microphone::IsRecording());
    Frames(1, [&] { ReleaseEvents(at); });
    Frames(170);
    EXPECT_TRUE(mics.empty());
    EXPECT_FALSE(LoggedPrefix("error: "));
}

TEST_F(VoiceTest, ReceivedBytesPlayAsSamplesOf127ths)
{
    SendMic({ 127, 0, -128 });
    Frames(1);
    const std::shared_ptr<AudioClip>& clip = VoiceSource().Clip();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Name(), "Mic");
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->Frequency(), 8000);
    ASSERT_EQ(clip->LengthSamples(), 3);
    const float step = std::bit_cast<float>(uint32_t { 0x3C0101F3 });
    EXPECT_EQ(clip->Data()[0], 127 * step);
    EXPECT_FLOAT_EQ(clip->Data()[0], 0.999998f);
    EXPECT_EQ(clip->Data()[1], 0.0f);
    EXPECT_EQ(clip->Data()[2], -128 * step);
    EXPECT_FLOAT_EQ(clip->Data()[2], -1.007872f);
}

TEST_F(VoiceTest, AnEmptyClipTakesNoTurn)
{
    SendMic({});
    Frames(1);
    EXPECT_TRUE(Main::instance->micQueue.empty());
    EXPECT_FALSE(VoiceSource().IsPlaying());
    SendMic({});
    SendMic({ 10, 20 });
    Frames(1);
    EXPECT_TRUE(Main::instance->micQueue.empty());
    ASSERT_TRUE(VoiceSource().Clip());
    EXPECT_EQ(VoiceSource().Clip()->LengthSamples(), 2);
}

// While a long clip plays, a server that keeps sending fills the queue only to its bounds: the
// oldest clips go, each with an error line, and the newest stay in order.
TEST_F(VoiceTest, AQueueOutgrowingItsBoundsDropsItsOldestClips)
{
    const std::deque<std::vector<float>>& queue = Main::instance->micQueue;
    auto dropped = [&] {
        return std::count_if(logLines.begin(), logLines.end(),
            [](const std::string& l) { return l.rfind("error: Voice queue full: dropped the oldest clip", 0) == 0; });
    };
    const int clipBytes = 60000; // 7.5 s, within one message
    SendMic(std::vector<int8_t>(clipBytes, 1));
    Frames(1);
    ASSERT_TRUE(VoiceSource().IsPlaying());

    const int clips = static_cast<int>(Main::kMicQueueClips) + 6;
    for (int i = 1; i <= clips; ++i)
        SendMic({ static_cast<int8_t>(i) });
    Frames(3);
    ASSERT_EQ(queue.size(), Main::kMicQueueClips);
    EXPECT_EQ(queue.front()[0], Voice::Decode(7));
    EXPECT_EQ(queue.back()[0], Voice::Decode(static_cast<int8_t>(clips)));
    EXPECT_EQ(dropped(), 6);

    // Five clips of 7.5 s, one a frame (as much as the link takes at once): the tiny ones go,
    // then the first long one.
    for (int i = 1; i <= 5; ++i) {
        SendMic(std::vector<int8_t>(clipBytes, static_cast<int8_t>(-i)));
        Frames(1);
    }
    ASSERT_EQ(queue.size(), 4u);
    EXPECT_EQ(queue.front()[0], Voice::Decode(-2));
    EXPECT_EQ(queue.back()[0], Voice::Decode(-5));
    EXPECT_EQ(dropped(), 6 + static_cast<long>(Main::kMicQueueClips) + 1);
    EXPECT_EQ(VoiceSource().Clip()->Data()[0], Voice::Decode(1)) << "the clip playing plays on";
}

TEST_F(VoiceTest, TwoClipsOfOneFramePlayBackToBackInOrder)
{
    // 1000 samples each (3.75 frames), loud enough to find in the mix: the first positive, the
    // second negative.
    SendMic(std::vector<int8_t>(1000, 64));
    SendMic(std::vector<int8_t>(1000, -64));
    Frames(1);
    EXPECT_EQ(Main::instance->micQueue.size(), 1u) << "one clip starts per frame";
    // What the voice source plays after each frame: 1 for the first clip, -1 for the second, 0
    // for nothing.
    std::vector<int> played;
    for (int i = 0; i < 14; ++i) {
        AudioSource& voice = VoiceSource();
        played.push_back(voice.IsPlaying() ? (voice.Clip()->Data()[0] > 0 ? 1 : -1) : 0);
        Frames(1);
    }
    std::vector<int> wanted { 1, 1, 1, 1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(played, wanted) << "the second starts in the frame in which the first ends";

    AudioMixer::Stop();
    AudioClip::Result out = AudioClip::Load((folder / "out.wav").string());
    ASSERT_TRUE(out) << out.error;
    const int rate = out.clip->Frequency();
    const int channels = out.clip->Channels();
    std::span<const float> data = out.clip->Data();
    long firstStart = -1, firstEnd = -1, secondStart = -1, secondEnd = -1;
    for (size_t i = 0; i < data.size() / static_cast<size_t>(channels); ++i) {
        float v = data[i * static_cast<size_t>(channels)];
        auto at = static_cast<long>(i);
        if (v > 0.4f) {
            if (firstStart < 0)
                firstStart = at;
            firstEnd = at;
        } else if (v < -0.4f) {
            if (secondStart < 0)
                secondStart = at;
            secondEnd = at;
        }
    }
    ASSERT_GE(firstStart, 0);
    ASSERT_GT(secondStart, firstEnd) << "the first clip plays first";
    const double perSample = static_cast<double>(rate) / Voice::kFrequency;
    EXPECT_NEAR(static_cast<double>(firstEnd - firstStart + 1), 1000 * perSample, 2 * perSample);
    EXPECT_NEAR(static_cast<double>(secondEnd - secondStart + 1), 1000 * perSample, 2 * perSample);
    EXPECT_LT(secondStart - firstEnd, rate / 30) << "less than a frame of silence between the two";
}

TEST_F(VoiceTest, AClickOnAnOrdinaryButtonEndsItsPress)
{
    Send("b", Map({ { "type", "Button" }, { "text", "Go" } }));
    auto* button = FindNode<ButtonNode>("b");
    Press(*Find("b"));
    Frames(15);
    EXPECT_TRUE(button->isPressed);
    EXPECT_GT(button->pressTime, 0.4f);
    Release(*Find("b"));
    EXPECT_FALSE(button->isPressed);
    EXPECT_EQ(button->pressTime, 0.0f);
    EXPECT_EQ(Reports(), (std::vector<Report> { { "b.ok", Value() } }));

    Press(*Find("b"));
    PointerTo(InputEvent::Kind::PointerMove, { 5, 5 });
    EXPECT_FALSE(button->isPressed) << "leaving ends the press too";
    EXPECT_TRUE(mics.empty()) << "an ordinary button records nothing";
}

// An audio source on a button's object is what marks a recording under way, so a template that
// gave a button one would send a voice message on every click.
using VoiceTemplatesTest = test::GuiFixture;

TEST_F(VoiceTemplatesTest, NoButtonTemplateCarriesAnAudioSource)
{
    namespace fs = std::filesystem;
    int buttons = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Resources::Root())) {
        if (entry.path().extension() != ".json")
            continue;
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("Button") == std::string::npos)
            continue;
        fs::path relative = fs::relative(entry.path(), Resources::Root()).replace_extension();
        const SceneObject* prototype = Resources::LoadTemplate(relative.generic_string());
        ASSERT_TRUE(prototype) << relative;
        std::vector<ButtonNode*> found;
        prototype->GetComponentsInChildren(found);
        for (ButtonNode* button : found) {
            ++buttons;
            EXPECT_EQ(button->Object().GetComponent<AudioSource>(), nullptr)
                << relative << ": " << button->Object().Name();
        }
    }
    EXPECT_GT(buttons, 0);
}

} // namespace
} // namespace norvash
