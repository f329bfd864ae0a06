#include "gui/TextNode.h"

#include "engine/core/Color.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIText.h"
#include "gui/GuiError.h"

namespace norvash {

void TextNode::Set(const std::vector<std::string>& keys, int offset, int index, const Value& value)
{
    if (offset >= 0 && offset < static_cast<int>(keys.size()) && Live(valueNode)) {
        const std::string& key = keys[offset];
        if (key == "text") {
            std::string text = GuiError::NeedValue(key, value).ToString();
            NeedText(key).text = std::move(text);
            return;
        }
        if (key == "color") {
            if (std::optional<Color> color = Color::ParseHtml(GuiError::NeedValue(key, value).ToString()))
                NeedText(key).color = *color;
            return;
        }
    }
    GUINode::Set(keys, offset, index, value);
}

UIText& TextNode::NeedText(const std::string& key) const
{
    SceneObject* object = Live(valueNode);
    UIText* text = object ? object->GetComponent<UIText>() : nullptr;
    if (!text)
        throw GuiError("GUI key " + key + " on node " + GetId() + ", which has no text");
    return *text;
}

} // namespace norvash
