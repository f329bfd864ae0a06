/*
 * Lets a component take text, colour and alignment keys for the text on its own object. Set
 * prefers a UI text and, for "text" and "color", falls back to an input field. Its result tells
 * the node whether the key is finished.
 */
#include "gui/TextSetter.h"

#include "engine/core/Color.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UIText.h"
#include "gui/GuiError.h"
#include "gui/PlacementCode.h"

namespace norvash {

namespace {

// Compared exactly: "talign" does not lower-case its code.
TextAnchor TextAlignment(const Value& value)
{
    // A value that is not a string centres the text, as an unknown code does.
    const SmallString* code = value.TryAs<std::string>();
    return code ? AnchorOfCode(*code) : TextAnchor::MiddleCenter;
}

[[noreturn]] void NoText(const std::string& key)
{
    throw GuiError("GUI key " + key + " on a text setter whose object has no text");
}

} // namespace

bool TextSetter::Set(const std::vector<std::string>& keys, int offset, int, const Value& value)
{
    const std::string* at = KeyAt(keys, offset);
    if (!at)
        return false;
    const std::string& key = *at;
    if (key == "text") {
        std::string text = GuiError::NeedValue(key, value).ToString();
        // The field's own SetText is used in the fallback, so the field is changed through its
        // interface and not through its text component.
        if (auto* label = Object().GetComponent<UIText>())
            label->text = std::move(text);
        else if (auto* field = Object().GetComponent<InputField>())
            field->SetText(std::move(text));
        else
            NoText(key);
        return true;
    }
    if (key == "color") {
        if (std::optional<Color> color = Color::ParseHtml(GuiError::NeedValue(key, value).ToString())) {
            // As for "text": failing a UI text of its own, the input field's text takes it.
            auto* label = Object().GetComponent<UIText>();
            if (!label)
                if (auto* field = Object().GetComponent<InputField>())
                    label = field->textComponent.Get();
            if (!label)
                NoText(key);
            label->color = *color;
        }
        // A colour that does not parse still counts as handled, so the node's own keys are not
        // tried with it.
        return true;
    }
    if (key == "talign") {
        // Read before the label is looked up, so an absent value is the error reported first.
        TextAnchor alignment = TextAlignment(GuiError::NeedValue(key, value));
        auto* label = Object().GetComponent<UIText>();
        if (!label)
            NoText(key);
        label->alignment = alignment;
        // The alignment is applied, yet false leaves the key open for whatever the node tries
        // next.
        return false;
    }
    return false;
}

} // namespace norvash
