/*
 * Applies "text" and "color" to the UI text on the value object and hands other keys to GUINode.
 */
#include "gui/TextNode.h"

#include "engine/core/Color.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIText.h"
#include "gui/GuiError.h"

namespace norvash {

void TextNode::Set(const std::vector<std::string>& keys, int offset, int index, const Value& value)
{
    const std::string* at = KeyAt(keys, offset);
    // Without a live value object these two keys fall through to GUINode instead of raising an
    // error.
    if (at && Live(valueNode)) {
        const std::string& key = *at;
        if (key == "text") {
            std::string text = GuiError::NeedValue(key, value).ToString();
            NeedText(key).text = std::move(text);
            return;
        }
        if (key == "color") {
            // The UI text is looked up only after the colour has parsed, so a bad colour string
            // raises no error even when there is no text.
            if (std::optional<Color> color = Color::ParseHtml(GuiError::NeedValue(key, value).ToString()))
                NeedText(key).color = *color;
            return;
        }
    }
    GUINode::Set(keys, offset, index, value);
}

UIText& TextNode::NeedText(const std::string& key) const
{
    return Need<UIText>(valueNode, key, "text");
}

} // namespace norvash
