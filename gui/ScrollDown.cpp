/*
 * Compares the content's child count with that of the previous frame and scrolls down when it
 * grew.
 */
#include "gui/ScrollDown.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/ScrollView.h"
#include "gui/GUINode.h"

namespace norvash {

void ScrollDown::LateUpdate()
{
    if (!node)
        node = Object().GetComponent<GUINode>();
    GUINode* n = node.Get();
    SceneObject* content = n ? n->contentNode.Get() : nullptr;
    int items = content ? static_cast<int>(content->ChildCount()) : 0;
    if (items > count)
        if (auto* view = Object().GetComponent<ScrollView>())
            view->SetNormalizedPosition({ 0, 0 });
    // Stored on a fall too: after going from 5 items to 3, a fourth makes the view jump again.
    count = items;
}

} // namespace norvash
