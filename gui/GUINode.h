#pragma once

#include "engine/loop/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/SceneObject.h"
#include "gui/GuiController.h"
#include "gui/GuiError.h"
#include "gui/KeyPath.h"
#include "net/ValueMap.h"

#include <string>
#include <string_view>
#include <vector>

namespace norvash {

class UIImage;

// A node of the server-driven GUI tree: a component on a UI object under the canvas, addressed
// by the names of the node objects from the top down (the key path). The canvas's object
// carries the root node; the game server builds, changes and destroys everything below it.
//
// Set walks one key of a path. At a node it offers the call first to the setters in the node's
// subtree (IGUISetter, depth first, skipping inactive objects), then tries the property keys
// (picture, position, size, alignment, spacing), then looks for the child named by the key
// among the children of contentNode: a further key goes down into that child, a last key
// destroys it. Last, a map value creates a child of that name from the template its "type"
// names and applies the map's entries to it in their received order, as if each were a
// message addressed to the new node. Node kinds override Set to take keys of their own first
// and pass every other call on to this behaviour unchanged.
//
// Errors of a message (a value of the wrong kind, a key the node cannot take) are GuiError
// exceptions: they end the message, and what it changed before stays changed.
//
// A node reaches the client's controller only through GuiController::current, to report
// changes, to have its picture downloads outlive it, to ask for layout rebuilds and to find the
// canvas; without a controller it reports nothing and runs its routines itself.
class GUINode : public Component {
public:
    // The object whose direct children are the objects of this node's child nodes.
    Handle<SceneObject> contentNode;
    // The object of the node's value widget: the picture of "image", or the text, input field
    // or drop-down of the node kinds.
    Handle<SceneObject> valueNode;

    virtual void Set(const std::vector<std::string>& keys, int offset, int index, const Value& value);

    // The names of this node's object and of every ancestor object that carries a node, up to
    // the canvas (not included), joined by ".": the key path that addresses this node.
    std::string GetId() const;

protected:
    // Loads the named picture and shows it on image, unless this node is destroyed first.
    Routine LoadImage(Handle<UIImage> image, std::string name);

    // Starts a routine on the controller, so that it runs on after this node is gone.
    RoutineHandle StartOnMain(Routine routine);

    // Reports a change of this node to the server: the node id + "." + suffix, with the value
    // (none for a click). Nothing is reported without a controller.
    void Report(std::string_view suffix, Value value = Value(), LogValue logValue = LogValue::Shown) const;

    // The live object of a handle, or null when it is unset, gone or being destroyed.
    static SceneObject* Live(const Handle<SceneObject>& object);
    // The component T on the live object of a handle, or null.
    template <class T> static T* Find(const Handle<SceneObject>& object)
    {
        SceneObject* o = Live(object);
        return o ? o->GetComponent<T>() : nullptr;
    }
    // The same, for a key that needs it: a GuiError names the key, this node and what it
    // lacks ("which has no " + what) when there is none.
    template <class T> T& Need(const Handle<SceneObject>& object, const std::string& key, std::string_view what) const
    {
        if (T* found = Find<T>(object))
            return *found;
        throw GuiError("GUI key " + key + " on node " + GetId() + ", which has no " + std::string(what));
    }

private:
    static Routine LoadImageRoutine(Handle<GUINode> node, Handle<UIImage> image, std::string name);
    // The setters of this node's subtree, by the key they may claim (IGUISetter::ClaimedKeys),
    // in the order the walk offers them: depth first in sibling order from this node's object.
    // A setter on one of the node's own objects is an entry of its own; a node below stands in
    // one entry for all of its subtree's setters of that key, which it keeps itself. So a
    // message's cost depends on the nodes along its path and their direct children, not on
    // the size of the tree around it. Objects are tested for being active (and not destroyed)
    // when the call is offered, so activation needs no bookkeeping; creating and destroying
    // nodes through Set marks the node and the nodes above it for a rebuild of their own
    // entries, which the next offer does (a node rebuilt has every node below it rebuilt too).
    struct SetterEntry {
        Handle<SceneObject> object;
        Handle<Component> setter;
        Handle<GUINode> node;
    };
    struct KeySetters {
        std::string key;
        std::vector<SetterEntry> entries;
    };
    bool OfferSetters(
        const std::string& key, const std::vector<std::string>& keys, int offset, int index, const Value& value);
    const std::vector<KeySetters>& SetterIndex();
    void IndexObject(SceneObject& object);
    void AddSetterEntry(std::string_view key, SetterEntry entry);
    // Marks this node and every node above it for a rebuild of their setter entries.
    void SetterTreeChanged();

    struct SetterIndexCache {
        std::vector<KeySetters> byKey;
        bool ready = false;
        SetterIndexCache() = default;
        // A copy of a node finds the setters of its own subtree.
        SetterIndexCache(const SetterIndexCache&) { }
        SetterIndexCache& operator=(const SetterIndexCache&)
        {
            byKey.clear();
            ready = false;
            return *this;
        }
    };
    SetterIndexCache setters;
    bool SetProperty(const std::string& key, const Value& value);
    void Create(const std::string& key, int index, const ValueMap& map);
};

} // namespace norvash
