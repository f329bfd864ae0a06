#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace norvash {

class SceneObject;

// A bar whose width shows a value; it removes its scene object when it has not been set for
// ten seconds (at its first frame, if it was never set).
class LifeBar : public Component {
public:
    // The object whose rectangle is the bar (set in the template).
    Handle<SceneObject> bar;
    // Seconds until removal.
    float time = 0;

    // The bar's width becomes value x 0.64 (100 gives 64), its height stays.
    void Set(int value);
    void Update() override;
};

} // namespace norvash
