#pragma once

#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace norvash {

class InPacket;
class WorldObject;

// The view onto the world, on the scene object that carries the main camera. It takes the
// position the server sends (setCamera) or drifts in a slow spiral, lets the user drag the
// world and reports the camera's position, picks the world object whose visible pixel lies
// under the pointer at a press, and reports clicks and long presses with the selected object.
class WorldCamera : public Component {
public:
    // The camera's z in the world.
    static constexpr float DIST = -10;

    Vec3 pressPosition;
    float dragTime = 0;
    float dragMagnitude = 0;
    float animTime = 0;
    Handle<WorldObject> selection;
    double lastSend = 0;

    void Set(InPacket& packet);
    // The selection, or null when there is none or it is gone.
    WorldObject* GetSelection() const;
    void Click(bool isLong);
    void Move();
    bool IsDrag() const;
    static bool IsPointerOverUIObject();
    // The point where the main camera's ray through a screen position (pixels, y up) meets the
    // plane z = 0.
    static Vec3 Calc(Vec2 position);

    void Awake() override;
    void Update() override;
};

} // namespace norvash
