#pragma once

#include "engine/loop/Routine.h"
#include "engine/scene/Handle.h"
#include "engine/ui/PointerHandler.h"
#include "gui/TextNode.h"

namespace norvash {

class AudioSource;

// A pressable node with a label (the UI text on its value object) that tells a click from a
// hold. A press that ends with a click before 1.0 s of frame time reports the node id + ".ok";
// a press held for 1.0 s reports ".long" at that moment and nothing when it ends; a press whose
// pointer leaves the node reports nothing.
//
// A button named "Mic" records voice instead and reports neither: the pointer going down on it
// starts the recording routine, which adds an audio source holding the microphone's clip to the
// button's object. That audio source is what marks a recording under way, so no button template
// carries one of its own. Whichever comes first, the end of the press (a click, the pointer
// leaving, or the pointer let go anywhere) or 5.2 s of game time, sends the recording to the
// server as a mic message; the later one finds nothing to send.
class ButtonNode : public TextNode, public PointerHandler {
public:
    // A press is under way and may still become a click or a hold.
    bool isPressed = false;
    // Frame time accumulated since the press began, in seconds.
    float pressTime = 0;

    static constexpr float kHoldSeconds = 1.0f;

    void OnPointerDown(const PointerEvent& event) override;
    void OnPointerClick(const PointerEvent& event) override;
    void OnPointerExit(const PointerEvent& event) override;

    virtual void OnClick();
    virtual void OnHold();

    // The recording routine of a "Mic" button; start it on this component.
    Routine Record();

    void Update() override;
    void OnDestroy() override;

protected:
    bool IsMic() const;
    // Ends a press: a recording under way (an audio source on this object) is sent to the
    // server and its audio source destroyed; in every case the button is no longer pressed.
    void OnRelease();

private:
    // The audio source of this button's recording, until the recording is sent.
    Handle<AudioSource> recording_;
};

} // namespace norvash
