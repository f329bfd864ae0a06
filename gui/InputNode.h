#pragma once

#include "gui/TextNode.h"

namespace norvash {

class InputField;

// A text input field: its value object carries an input field. Takes "text", "placeholder",
// "hide" (the field becomes a password field for good) and "focus" (the field is selected for
// typing); every other key goes on to the text node behaviour, so "color" colours a UI text on
// the value object.
class InputNode : public TextNode {
public:
    void Set(const std::vector<std::string>& keys, int offset, int index, const Value& value) override;

    // Bound to a change event of the input field: reports the node id + ".text" with its text.
    void OnChange();

private:
    InputField& NeedField(const std::string& key) const;
};

} // namespace norvash
