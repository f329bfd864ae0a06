#pragma once

#include "engine/loop/Routine.h"
#include "engine/scene/Handle.h"
#include "engine/scene/LayoutInput.h"

namespace norvash {

class SceneObject;

// A behaviour attached to a scene object. The object owns it; the engine calls its hooks:
// Awake once when it first lives in the scene, Update each frame, LateUpdate after every
// frame's updates and routines, OnDestroy when it is freed at the end of the frame in which it
// (or its object) was destroyed. Update and LateUpdate run only while the component is enabled
// and its object is active in the hierarchy.
//
// A copy (for instantiating templates) is made by the copy constructor that the component's
// registration uses; the copy belongs to no object until it is added to one.
class Component : public Tracked {
public:
    Component() = default;
    Component(const Component& other)
        : Tracked(other)
        , enabled(other.enabled)
    { }
    Component& operator=(const Component&) = delete;
    ~Component() override;

    SceneObject& Object() const { return *object_; }
    bool HasObject() const { return object_ != nullptr; }

    // Update and LateUpdate are skipped while false. A layout input: layout sources and
    // controllers count only while enabled.
    LayoutInput<bool> enabled = true;
    bool IsActiveAndEnabled() const;

    // Starts a frame routine that belongs to this component: it runs at once until its first
    // wait, resumes at most once per frame after that, and stops when this component is freed.
    RoutineHandle StartRoutine(Routine routine);
    void StopAllRoutines();

    // Destroys this component at the end of the frame.
    void Destroy();
    // True once Destroy has been asked for (or its object's destruction).
    bool IsDestroying() const { return destroying_; }

    virtual void Awake() { }
    virtual void Update() { }
    virtual void LateUpdate() { }
    virtual void OnDestroy() { }

private:
    friend class SceneObject;
    friend class Scene;
    SceneObject* object_ = nullptr;
    int liveIndex_ = -1;
    bool awake_ = false;
    bool destroying_ = false;
};

} // namespace norvash
