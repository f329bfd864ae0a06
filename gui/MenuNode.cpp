#include "gui/MenuNode.h"

#include "core/Main.h"
#include "engine/scene/SceneObject.h"
#include "gui/GuiError.h"

namespace norvash {

void MenuNode::Set(const std::vector<std::string>& keys, int offset, int index, const Value& value)
{
    if (offset >= 0 && offset < static_cast<int>(keys.size()) && keys[offset] == "back") {
        SceneObject* button = Live(back);
        if (!button)
            throw GuiError("GUI key back on menu " + GetId() + ", which has no back button");
        button->SetActive(true);
        return;
    }
    GUINode::Set(keys, offset, index, value);
}

void MenuNode::OnClickBack()
{
    if (Main::instance)
        Main::instance->ChangeGUI(GetId() + ".back", Value());
}

void MenuNode::OnClickClose()
{
    if (Main::instance)
        Main::instance->ChangeGUI(GetId() + ".close", Value());
}

} // namespace norvash
