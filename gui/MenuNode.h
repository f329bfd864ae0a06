#pragma once

#include "gui/GUINode.h"

namespace norvash {

// A panel with a back button and a close button that report to the server. "back" shows the
// back button (hidden until then) for good; the template binds the buttons' clicks to
// OnClickBack and OnClickClose.
class MenuNode : public GUINode {
public:
    Handle<SceneObject> back;

    void Set(const std::vector<std::string>& keys, int offset, int index, const Value& value) override;

    // Report the node id + ".back" and + ".close", with no value.
    virtual void OnClickBack();
    virtual void OnClickClose();
};

} // namespace norvash
