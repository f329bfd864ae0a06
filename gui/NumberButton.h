#pragma once

#include "gui/ButtonNode.h"

#include <cstdint>

namespace norvash {

class Number;

// A button that steps the number field beside it: the first Number on an active object in the
// subtree of the button's parent. A click adds delta, a hold delta × 1000; with no number
// field nearby it does nothing.
class NumberButton : public ButtonNode {
public:
    int32_t delta = 0;

    void OnClick() override;
    void OnHold() override;

private:
    Number* FindNumber() const;
};

} // namespace norvash
