#pragma once

#include "gui/GUINode.h"

#include <cstdint>

namespace norvash {

class InputField;

// A whole-number field: its value object carries an input field that holds the number as
// decimal text. Takes "min" and "max" (the value's text read as a decimal integer, 0 when it is
// not one). Steps from number buttons are clamped to the bounds; typed text is reported as it
// is.
class Number : public GUINode {
public:
    int32_t min = 0;
    int32_t max = 1000;

    void Set(const std::vector<std::string>& keys, int offset, int index, const Value& value) override;

    // Bound to a change event of the input field: reports the node id + ".text" with its text.
    void OnChange();
    // Adds delta to the number (text that is not a number counts as 0), clamps the result to
    // min and then max, shows it and reports it.
    void Change(int32_t delta);

    // The decimal integer a text holds (optional sign, digits, nothing else), or 0.
    static int32_t ParseInt(const std::string& text);
};

} // namespace norvash
