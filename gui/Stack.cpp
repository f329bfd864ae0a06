/*
 * Settles the sizes of a stack and its first child each frame, using initSize to tell a size taken
 * from the child from one set elsewhere.
 */
#include "gui/Stack.h"

#include "engine/scene/SceneObject.h"

namespace norvash {

void Stack::Awake()
{
    initSize = Object().GetRect().sizeDelta;
}

void Stack::LateUpdate()
{
    SceneObject* first = Object().Child(0);
    if (!first)
        return;
    Rect& own = Object().GetRect();
    Rect& child = first->GetRect();
    Vec2 size = own.sizeDelta;
    // If 60 was taken over and the width is now 200, somebody else set it, so 200 stays.
    if (size.x == initSize.x) {
        size.x = child.sizeDelta.x;
        initSize.x = child.sizeDelta.x;
    }
    if (size.y == initSize.y) {
        size.y = child.sizeDelta.y;
        initSize.y = child.sizeDelta.y;
    }
    own.sizeDelta = size;
    Vec2 span = child.anchorMax - child.anchorMin;
    // Point anchors span 0 on both axes; stretching along one axis is enough for the other branch.
    if (span.x < 0.5f && span.y < 0.5f) {
        child.pivot = child.anchorMin = child.anchorMax = { 0.5f, 0.5f };
        child.anchoredPosition = { 0, 0 };
        child.sizeDelta = size;
    } else {
        own.anchorMin = child.anchorMin;
        own.anchorMax = child.anchorMax;
    }
}

} // namespace norvash
