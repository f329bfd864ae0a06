#include "gui/InputNode.h"

#include "core/Main.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UIText.h"
#include "gui/GuiError.h"

namespace norvash {

InputField& InputNode::NeedField(const std::string& key) const
{
    SceneObject* object = Live(valueNode);
    InputField* field = object ? object->GetComponent<InputField>() : nullptr;
    if (!field)
        throw GuiError("GUI key " + key + " on node " + GetId() + ", which has no input field");
    return *field;
}

void InputNode::Set(const std::vector<std::string>& keys, int offset, int index, const Value& value)
{
    if (offset >= 0 && offset < static_cast<int>(keys.size())) {
        const std::string& key = keys[offset];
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
    SceneObject* object = Live(valueNode);
    InputField* field = object ? object->GetComponent<InputField>() : nullptr;
    if (field && Main::instance) {
        // A password goes to the server as typed but never into the log.
        bool secret = field->contentType == InputField::ContentType::Password;
        Main::instance->ChangeGUI(GetId() + ".text", Value(field->Text()), secret ? LogValue::Hidden : LogValue::Shown);
    }
}

} // namespace norvash
