#pragma once

#include "engine/render/Projection.h"
#include "engine/scene/Component.h"

namespace norvash {

// A perspective camera at its object's world position, looking along +z with y up. The main
// camera is the one the world is drawn through: the first enabled camera created, unless one
// is made main explicitly.
class Camera : public Component {
public:
    // Vertical, in degrees.
    float fieldOfView = 60;
    // Points nearer than this in front of the camera are not drawn.
    float nearClip = 0.3f;

    static Camera* Main();
    void MakeMain();

    // Pixels with y measured upward from the bottom edge of the screen; z is the depth in front
    // of the camera.
    Vec3 WorldToScreen(Vec3 world) const { return GetProjection().WorldToScreen(world); }
    Ray ScreenToRay(Vec2 screenPoint) const { return GetProjection().ScreenToRay(screenPoint); }
    Projection GetProjection() const;

    Camera() = default;
    Camera(const Camera&) = default;
    ~Camera() override;
    void Awake() override;

private:
    static inline std::vector<Camera*> cameras_;
    static inline Camera* main_ = nullptr;
};

} // namespace norvash
