#include "gui/ButtonNode.h"

#include "core/Main.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/Input.h"
#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"

namespace norvash {

bool ButtonNode::IsMic() const
{
    return Object().Name() == "Mic";
}

void ButtonNode::OnPointerDown(const PointerEvent&)
{
    if (IsMic()) {
        if (startRecording)
            startRecording(*this);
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

void ButtonNode::OnRelease()
{
    if (Object().GetComponent<AudioSource>() && finishRecording)
        finishRecording(*this);
    isPressed = false;
}

void ButtonNode::Update()
{
    if (!isPressed)
        return;
    // A press can end without a click and without leaving the node: a drag that a scroll view
    // took over ends with the pointer released over the button. Such a press is over, and must
    // not turn into a hold after the user has let go.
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

void ButtonNode::OnClick()
{
    if (Main::instance)
        Main::instance->ChangeGUI(GetId() + ".ok", Value());
}

void ButtonNode::OnHold()
{
    if (Main::instance)
        Main::instance->ChangeGUI(GetId() + ".long", Value());
}

} // namespace norvash
