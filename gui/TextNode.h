#pragma once

#include "gui/GUINode.h"

namespace norvash {

class UIText;

// A label: its value object carries a UI text. Takes "text" (the value's text form) and
// "color" (an HTML colour string; one that does not parse changes nothing) while its value
// object is set; otherwise those keys go on to the common node behaviour, where a setter may
// claim them.
class TextNode : public GUINode {
public:
    void Set(const std::vector<std::string>& keys, int offset, int index, const Value& value) override;

protected:
    // The UI text on the value object; a GuiError names the key when there is none.
    UIText& NeedText(const std::string& key) const;
};

} // namespace norvash
