#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/Rect.h"
#include "engine/scene/Transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace norvash {

enum class Keep { WorldPosition, LocalPlacement };
enum class Inactive { Include, Skip };

// A node of the scene tree: a name, an active flag, a placement (a transform and, for UI
// objects, a rectangle), ordered children and components. A parent owns its children and
// components; the scene owns the top-level objects. Objects built outside the scene (template
// prototypes) are inert: their components neither wake nor update until a copy joins the scene.
class SceneObject final : public Tracked {
public:
    explicit SceneObject(std::string name = {});
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Whether this object is part of the scene (and not a template prototype).
    bool InScene() const { return live_; }
    // Whether this object or one of its parents has been destroyed in this frame.
    bool IsDestroyed() const;
    // Destroys this object and everything below it at the end of the frame.
    void Destroy();

    // Hierarchy.
    SceneObject* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children_; }
    size_t ChildCount() const { return children_.size(); }
    SceneObject* Child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    // The first direct child with this name, or null.
    SceneObject* FindChild(std::string_view name) const;
    // Follows a path of child names separated by "/"; "" and "." are this object, ".." the parent.
    SceneObject* FindPath(std::string_view path);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    // Moves this object under a new parent (null: the top level of the scene). Keeping the world
    // position adjusts the local transform; keeping the local placement leaves it and the
    // rectangle as they are, now relative to the new parent.
    void SetParent(SceneObject* parent, Keep keep = Keep::WorldPosition);
    // Creates a child object at the end of the children.
    SceneObject& AddChild(std::string name);
    // Takes ownership of an object built outside the scene and makes it the last child.
    SceneObject& AdoptChild(std::unique_ptr<SceneObject> child);
    bool IsAncestorOf(const SceneObject& other) const;

    // Placement.
    Transform transform;
    Vec3 WorldPosition() const;
    void SetWorldPosition(Vec3 position);
    Vec3 WorldToLocal(Vec3 world) const;
    Vec3 LocalToWorld(Vec3 local) const;
    Vec3 WorldScale() const;

    bool HasRect() const { return hasRect_; }
    // Handing the rectangle out for writing notes the object for the layout (see LayoutTouch).
    Rect& GetRect()
    {
        if (layoutTouch_ == 0 && layoutHolds_ == 0 && layoutReaders_ > 0)
            NoteLayoutTouch(false);
        hasRect_ = true;
        return rect_;
    }
    const Rect& GetRect() const { return rect_; }

    // Layout notes. A UI layout reads the objects' rectangles, active flags, children and
    // components. Each object whose rectangle is handed out for writing (with the rectangle as
    // it was then) or whose active flag, children or components change is noted, once until the
    // notes are taken, so that a canvas can tell what may have changed without visiting its
    // tree. A rectangle handed out while a LayoutHold lives (the layout's own writes, drawing)
    // is not noted.
    struct LayoutTouch {
        SceneObject* object = nullptr; // Null once the object has been freed.
        Rect before;
        bool structural = false;
    };
    // Moves the notes into out (emptied first) and starts new ones.
    static void TakeLayoutTouches(std::vector<LayoutTouch>& out);
    // Notes are kept only while someone takes them (a canvas, from its start to its end), so
    // that a scene without one does not gather them without end.
    static void AddLayoutReader() { ++layoutReaders_; }
    static void RemoveLayoutReader();
    // Objects freed since start-up: whoever keeps pointers into the tree must look again.
    static uint64_t FreedCount() { return freedCount_; }
    // Changes since start-up to what a listing of a tree holds, anywhere in the scene: an
    // active flag, children added, moved or taken away, components added, destroyed or freed.
    // While it and FreedCount stay, a listing of objects and components made earlier still
    // holds (the layout keeps its listing of a tree between rebuilds).
    static uint64_t StructureChanges() { return structureChanges_; }
    class LayoutHold {
    public:
        LayoutHold() { ++layoutHolds_; }
        ~LayoutHold() { --layoutHolds_; }
        LayoutHold(const LayoutHold&) = delete;
        LayoutHold& operator=(const LayoutHold&) = delete;
    };

    // Components.
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    Component& AddComponent(std::unique_ptr<Component> component);
    template <class T, class... Args> T& AddComponent(Args&&... args)
    {
        return static_cast<T&>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    template <class T> T* GetComponent() const
    {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_)
                return t;
        return nullptr;
    }
    // The component on this object, or a new one when there is none.
    template <class T> T& GetOrAddComponent()
    {
        if (T* t = GetComponent<T>())
            return *t;
        return AddComponent<T>();
    }
    // Depth first in sibling order, this object first.
    template <class T> T* GetComponentInChildren(Inactive inactive = Inactive::Include) const
    {
        if (inactive == Inactive::Skip && !activeSelf_)
            return nullptr;
        if (T* t = GetComponent<T>())
            return t;
        for (const auto& child : children_)
            if (T* t = child->GetComponentInChildren<T>(inactive))
                return t;
        return nullptr;
    }
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, Inactive inactive = Inactive::Include) const
    {
        if (inactive == Inactive::Skip && !activeSelf_)
            return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_)
                out.push_back(t);
        for (const auto& child : children_)
            child->GetComponentsInChildren(out, inactive);
    }
    // This object first, then each parent upward.
    template <class T> T* GetComponentInParent() const
    {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (T* t = o->GetComponent<T>())
                return t;
        return nullptr;
    }

private:
    friend class Scene;
    friend class Component;
    void RefreshActive(bool parentActive);
    void SetLive(bool live);
    std::unique_ptr<SceneObject> Detach();
    void NoteLayoutTouch(bool structural);
    static void NoteStructureChange() { ++structureChanges_; }

    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool live_ = false;
    bool destroyed_ = false;
    bool hasRect_ = false;
    // 1 + the index of this object's entry in LayoutTouches(), 0 when not noted.
    uint32_t layoutTouch_ = 0;
    // Never freed, so that objects freed at exit after other statics still find it.
    static std::vector<LayoutTouch>& LayoutTouches();
    static inline int layoutHolds_ = 0;
    static inline int layoutReaders_ = 0;
    static inline uint64_t freedCount_ = 0;
    static inline uint64_t structureChanges_ = 0;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Rect rect_;
};

} // namespace norvash
