/*
 * Keeps a list of awakened cameras and one explicit choice, and picks from them the camera in use;
 * a destroyed camera takes itself out of both.
 */
#include "engine/render/Camera.h"

#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>

namespace norvash {

Camera::~Camera()
{
    std::erase(cameras_, this);
    if (main_ == this)
        main_ = nullptr;
}

void Camera::Awake()
{
    cameras_.push_back(this);
}

void Camera::MakeMain()
{
    main_ = this;
}

Camera* Camera::Main()
{
    // A disabled choice is passed over but remembered, so it takes over again once enabled.
    if (main_ && main_->IsActiveAndEnabled())
        return main_;
    for (Camera* c : cameras_)
        if (c->IsActiveAndEnabled())
            return c;
    return nullptr;
}

Projection Camera::GetProjection() const
{
    Projection p;
    p.eye = HasObject() ? Object().WorldPosition() : Vec3 {};
    p.fieldOfView = fieldOfView;
    p.screen = Screen::Size();
    return p;
}

} // namespace norvash
