#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "gui/IGUISetter.h"

namespace norvash {

// Makes its object's height follow a source after each frame: the height of source's size
// delta (without a source, that of the last active object at the deepest end of its own
// subtree) plus expandHeight, at most maxHeight. It takes the key "height" (an integer) for
// the node whose subtree holds it: the new maximum.
class GUIFitter : public Component, public IGUISetter {
public:
    Handle<SceneObject> source;
    float expandHeight = 0;
    float maxHeight = 0;

    bool Set(const std::vector<std::string>& keys, int offset, int index, const Value& value) override;
    std::span<const std::string_view> ClaimedKeys() const override
    {
        static constexpr std::string_view keys[] = { "height" };
        return keys;
    }
    void LateUpdate() override;
};

} // namespace norvash
