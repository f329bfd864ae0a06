#include "gui/ButtonNode.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"
#include "gui/Voice.h"
#include "net/OutPacket.h"
#include "net/PacketType.h"

#include <algorithm>
#include <string>

namespace norvash {

bool ButtonNode::IsMic() const
{
    return Object().Name() == "Mic";
}

void ButtonNode::OnPointerDown(const PointerEvent&)
{
    if (IsMic()) {
        StartRoutine(Record());
        return;
    }
    isPressed = true;
    pressTime = 0;
}

void ButtonNode::OnPointerClick(const PointerEvent&)
{
    if (!IsMic() && isPressed)
        OnClick();
    OnRelease();
    pressTime = 0;
}

void ButtonNode::OnPointerExit(const PointerEvent&)
{
    OnRelease();
}

Routine ButtonNode::Record()
{
    // A press that begins before the last one's end was seen sends that recording first rather
    // than leaving it to run on.
    OnRelease();
    AudioSource& source = Object().AddComponent<AudioSource>();
    source.SetClip(Microphone::Start(Voice::kBufferSeconds, Voice::kFrequency));
    recording_ = Handle<AudioSource>(&source);
    Handle<AudioSource> mine = recording_;
    co_await WaitSeconds(Voice::kLimitSeconds);
    // Only this recording's own limit ends it: once it was sent, a later press may be
    // recording, and its user is still holding the button.
    if (AudioSource* s = mine.Get(); s && !s->IsDestroying())
        OnRelease();
}

void ButtonNode::OnRelease()
{
    if (AudioSource* source = Object().GetComponent<AudioSource>()) {
        std::shared_ptr<AudioClip> clip = source->Clip();
        const int position = Microphone::GetPosition();
        Microphone::End();
        recording_.Reset();
        const int length = clip ? clip->LengthSamples() : 0;
        const int channels = clip ? clip->Channels() : 0;
        const int n = std::clamp(position, 0, length);
        if (Log::IsEnabled())
            Log::Info("Recorded " + std::to_string(n) + " " + std::to_string(length) + " " + std::to_string(channels));
        if (clip) {
            OutPacket packet(PacketType::mic);
            std::span<const float> data = clip->Data();
            for (int i = 0; i < n; ++i)
                packet.GetWriter().WriteSByte(
                    Voice::Encode(data[static_cast<size_t>(i) * static_cast<size_t>(channels)]));
            if (GuiController* controller = GuiController::current)
                controller->SendToServer(std::move(packet));
        }
        source->Destroy();
    }
    isPressed = false;
}

void ButtonNode::Update()
{
    // A press can end without a click and without leaving the node: a drag that a scroll view
    // took over ends with the pointer released over the button. Such a press is over: it must
    // not turn into a hold after the user has let go, nor go on recording.
    if (recording_.Raw() && !Input::PointerHeld()) {
        OnRelease();
        return;
    }
    if (!isPressed)
        return;
    if (!Input::PointerHeld()) {
        isPressed = false;
        return;
    }
    pressTime += Time::DeltaTime();
    if (pressTime >= kHoldSeconds) {
        OnHold();
        isPressed = false;
    }
}

void ButtonNode::OnDestroy()
{
    // A button that goes while it records takes its recording with it, unsent, and leaves the
    // microphone free.
    if (recording_.Raw()) {
        Microphone::End();
        recording_.Reset();
    }
    TextNode::OnDestroy();
}

void ButtonNode::OnClick()
{
    Report("ok");
}

void ButtonNode::OnHold()
{
    Report("long");
}

} // namespace norvash
