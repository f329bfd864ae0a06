#pragma once

#include "engine/ui/PointerHandler.h"
#include "gui/TextNode.h"

#include <functional>

namespace norvash {

// A pressable node with a label (the UI text on its value object) that tells a click from a
// hold. A press that ends with a click before 1.0 s of frame time reports the node id + ".ok";
// a press held for 1.0 s reports ".long" at that moment and nothing when it ends; a press whose
// pointer leaves the node reports nothing. A button named "Mic" records voice instead and
// reports neither.
class ButtonNode : public TextNode, public PointerHandler {
public:
    // A press is under way and may still become a click or a hold.
    bool isPressed = false;
    // Frame time accumulated since the press began, in seconds.
    float pressTime = 0;

    static constexpr float kHoldSeconds = 1.0f;

    // Voice recording of a "Mic" button: started when the pointer goes down on it, finished and
    // sent when a press on a button that carries an audio source ends. Unset, nothing records.
    static inline std::function<void(ButtonNode&)> startRecording;
    static inline std::function<void(ButtonNode&)> finishRecording;

    void OnPointerDown(const PointerEvent& event) override;
    void OnPointerClick(const PointerEvent& event) override;
    void OnPointerExit(const PointerEvent& event) override;

    virtual void OnClick();
    virtual void OnHold();

    void Update() override;

protected:
    bool IsMic() const;
    // Ends a press: finishes a recording under way on a button with an audio source.
    void OnRelease();
};

} // namespace norvash
