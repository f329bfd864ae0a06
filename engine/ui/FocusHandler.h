#pragma once

namespace norvash {

// Implemented by components that take keyboard focus (input fields). A press over one selects
// it; a press anywhere else, or a selection from code, deselects it.
class FocusHandler {
public:
    virtual ~FocusHandler() = default;
    virtual void OnSelect() { }
    virtual void OnDeselect() { }
};

} // namespace norvash
