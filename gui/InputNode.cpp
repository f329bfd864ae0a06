/*
 * Routes GUI keys to the input field on the value object and reports the user's typing back. Set
 * tries the field's own keys first and leaves the rest to TextNode. The field's content type links
 * the two directions: "hide" sets it, and OnChange reads it to decide what the log may show.
 */
#include "gui/InputNode.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UIText.h"
#include "gui/GuiError.h"

namespace norvash {

InputField& InputNode::NeedField(const std::string& key) const
{
    return Need<InputField>(valueNode, key, "input field");
}

void InputNode::Set(const std::vector<std::string>& keys, int offset, int index, const Value& value)
{
    if (const std::string* at = KeyAt(keys, offset)) {
        const std::string& key = *at;
        // Must be caught before TextNode::Set, which would look for a UI text on the same value
        // object instead of the input field.
        if (key == "text") {
            InputField& field = NeedField(key);
            field.SetText(GuiError::NeedValue(key, value).ToString());
            return;
        }
        if (key == "placeholder") {
            InputField& field = NeedField(key);
            std::string text = GuiError::NeedValue(key, value).ToString();
            UIText* placeholder = field.placeholder.Get();
            if (!placeholder)
                throw GuiError("GUI key placeholder on node " + GetId() + ", whose field has no placeholder");
            placeholder->text = std::move(text);
            return;
        }
        // The value is ignored: the key's presence alone switches the field, and no key here
        // switches it back.
        if (key == "hide") {
            NeedField(key).SetContentType(InputField::ContentType::Password);
            return;
        }
        if (key == "focus") {
            NeedField(key).ActivateInputField();
            return;
        }
    }
    TextNode::Set(keys, offset, index, value);
}

void InputNode::OnChange()
{
    // Without a field the event is dropped quietly, whereas a message key that needs the field
    // raises an error.
    if (InputField* field = Find<InputField>(valueNode)) {
        // A password goes to the server as typed but never into the log.
        bool secret = field->contentType == InputField::ContentType::Password;
        Report("text", Value(field->Text()), secret ? LogValue::Hidden : LogValue::Shown);
    }
}

} // namespace norvash
