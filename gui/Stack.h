#pragma once

#include "engine/core/Vec2.h"
#include "gui/GUINode.h"

namespace norvash {

// A node that sizes itself and its first child to each other after each frame. Along each
// axis that nobody else has changed since (the size is still the one last taken over), the
// stack takes the child's size; a size the server set stays. A child with point anchors is then
// centred in the stack at the stack's size; a stretched child lends the stack its anchors.
class Stack : public GUINode {
public:
    // The size delta last taken over from the child, or the stack's own at creation.
    Vec2 initSize;

    void Awake() override;
    void LateUpdate() override;
};

} // namespace norvash
