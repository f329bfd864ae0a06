/*
 * Recomputes its object's height in each late update, finding the followed object anew so that a
 * change of active children counts at once.
 */
#include "gui/GUIFitter.h"

#include "engine/scene/SceneObject.h"
#include "gui/GuiError.h"

#include <algorithm>

namespace norvash {

namespace {

// The last object in depth-first pre-order among object and its active descendants.
SceneObject& LastActive(SceneObject& object)
{
    // Children are tried from the last to the first, so the first active one found ends the
    // pre-order.
    for (size_t i = object.ChildCount(); i-- > 0;)
        if (SceneObject* child = object.Child(i); child->ActiveSelf())
            return LastActive(*child);
    return object;
}

} // namespace

bool GUIFitter::Set(const std::vector<std::string>& keys, int offset, int, const Value& value)
{
    if (const std::string* key = KeyAt(keys, offset); !key || *key != "height")
        return false;
    maxHeight = static_cast<float>(GuiError::NeedInt("height", value));
    return true;
}

void GUIFitter::LateUpdate()
{
    SceneObject* followed = source.Get();
    if (!followed)
        followed = &LastActive(Object());
    float h = followed->GetRect().sizeDelta.y;
    Rect& own = Object().GetRect();
    // With h 120, expandHeight 10 and maxHeight 100, the height becomes 100.
    own.sizeDelta.y = std::min(h + expandHeight, maxHeight);
}

} // namespace norvash
