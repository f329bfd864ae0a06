#include "engine/scene/Component.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace norvash {

Component::~Component()
{
    Routines::StopOwnedBy(this);
}

bool Component::IsActiveAndEnabled() const
{
    return enabled && object_ && object_->ActiveInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine)
{
    return Routines::Start(*this, std::move(routine));
}

void Component::StopAllRoutines()
{
    Routines::StopOwnedBy(this);
}

void Component::Destroy()
{
    if (destroying_)
        return;
    destroying_ = true;
    // A destroyed component no longer decides whether a group leaves its object out.
    SceneObject::NoteStructureChange();
    Scene::QueueDestroy(nullptr, this);
}

} // namespace norvash
