#pragma once

#include "engine/scene/Component.h"
#include "gui/IGUISetter.h"

namespace norvash {

// Gives the node whose subtree holds it the keys "text" and "color" for the UI text on its own
// object (failing a UI text, both go to the input field there: its text, and the colour of the
// text it shows), and "talign", the text's alignment. "talign" lets the call go on, so every text setter in the subtree aligns its text.
class TextSetter : public Component, public IGUISetter {
public:
    bool Set(const std::vector<std::string>& keys, int offset, int index, const Value& value) override;
    std::span<const std::string_view> ClaimedKeys() const override
    {
        static constexpr std::string_view keys[] = { "text", "color", "talign" };
        return keys;
    }
};

} // namespace norvash
