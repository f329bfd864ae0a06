#pragma once

#include "engine/scene/SceneObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace norvash {

// The one scene: its top-level objects, the list of live components that receive per-frame
// hooks, the objects waiting for their deferred destruction, and the named builders that make
// a scene anew on (re)load. Statics of other classes are not touched by a reload.
class Scene {
public:
    using Builder = std::function<void()>;

    static void Register(const std::string& name, Builder builder);
    // Destroys everything now (destruction hooks run) and builds the named scene. Throws
    // std::invalid_argument for a name that no builder was registered under.
    static void Load(const std::string& name);
    // Asks for the active scene to be built anew at the end of the current frame.
    static void Reload();
    static bool ReloadPending() { return reloadPending_; }
    static const std::string& ActiveName() { return activeName_; }

    static SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    static const std::vector<std::unique_ptr<SceneObject>>& Roots() { return roots_; }
    // The first top-level object with this name.
    static SceneObject* Find(std::string_view name);

    // Deep-copies a subtree (a template prototype or a live object) under parent (null: the top
    // level), keeping the copy's local placement. References held in registered fields that
    // point into the copied subtree point into the copy afterwards; others stay as they were.
    // The copy's components wake once the whole copy is in place.
    static SceneObject& Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    // The same copy, left outside the scene (used to build prototypes).
    static std::unique_ptr<SceneObject> Clone(const SceneObject& original);

    // Frees everything now, running destruction hooks; the builders stay registered.
    static void Clear();

    // Frame phases, called by the frame loop.
    static void RunUpdate();
    static void RunLateUpdate();
    static void FlushDestroyed();
    static void ApplyPendingReload();

    static size_t LiveComponentCount() { return live_.size(); }

private:
    friend class SceneObject;
    friend class Component;
    static void Wake(SceneObject& object);
    static void WakeComponent(Component& component);
    static void Unregister(Component& component);
    // Runs the destruction hooks of every component in a subtree and takes them off the
    // per-frame list; the objects themselves are freed by their owner afterwards.
    static void RunDestroyHooks(SceneObject& object);
    static void QueueDestroy(SceneObject* object, Component* component);
    static std::unique_ptr<SceneObject> TakeRoot(SceneObject& object);
    static void AddRoot(std::unique_ptr<SceneObject> object);

    static inline std::vector<std::unique_ptr<SceneObject>> roots_;
    static inline std::vector<Component*> live_;
    static inline std::vector<Handle<SceneObject>> destroyedObjects_;
    static inline std::vector<Handle<Component>> destroyedComponents_;
    static inline std::string activeName_;
    static inline bool reloadPending_ = false;
};

} // namespace norvash
