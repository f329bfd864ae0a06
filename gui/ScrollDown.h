#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace norvash {

class GUINode;

// Keeps a list's scroll view at its end while items are added: after a frame in which the
// content of the node on its object gained children, the scroll view on its object jumps to
// its bottom end. While the count stays or falls, the view stays where the user put it.
class ScrollDown : public Component {
public:
    Handle<GUINode> node;
    int count = 0;

    void LateUpdate() override;
};

} // namespace norvash
