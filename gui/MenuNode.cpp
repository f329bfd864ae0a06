/*
 * Shows a menu's back button on request and reports clicks on back and close to the server.
 */
#include "gui/MenuNode.h"

#include "engine/scene/SceneObject.h"
#include "gui/GuiError.h"

namespace norvash {

void MenuNode::Set(const std::vector<std::string>& keys, int offset, int index, const Value& value)
{
    // The value is not looked at, so even a false value shows the button.
    if (const std::string* key = KeyAt(keys, offset); key && *key == "back") {
        SceneObject* button = Live(back);
        if (!button)
            throw GuiError("GUI key back on menu " + GetId() + ", which has no back button");
        button->SetActive(true);
        return;
    }
    // Keys other than "back" get the common node behaviour.
    GUINode::Set(keys, offset, index, value);
}

void MenuNode::OnClickBack()
{
    Report("back");
}

void MenuNode::OnClickClose()
{
    Report("close");
}

} // namespace norvash
