#pragma once

#include "engine/loop/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "net/ValueMap.h"

#include <string>
#include <vector>

namespace norvash {

class Dropdown;
class SceneObject;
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
    // What a picture is applied to: a UI image, an option of a drop-down, or nothing.
    struct ImageTarget {
        Handle<UIImage> image;
        Handle<Dropdown> dropdown;
        int option = -1;
    };

    // Loads the named picture and applies it to target, unless this node is destroyed first.
    Routine LoadImage(ImageTarget target, std::string name);
    // After LoadImage has applied a picture: the UI image, or null for a drop-down option.
    virtual void OnLoadImage(UIImage* image);

    // Starts a routine on the main controller, so that it runs on after this node is gone.
    RoutineHandle StartOnMain(Routine routine);

    // The live object of a handle, or null when it is unset, gone or being destroyed.
    static SceneObject* Live(const Handle<SceneObject>& object);

private:
    static Routine LoadImageRoutine(Handle<GUINode> node, ImageTarget target, std::string name);
    bool OfferSetters(
        SceneObject& object, const std::vector<std::string>& keys, int offset, int index, const Value& value);
    bool SetProperty(const std::string& key, const Value& value);
    void Create(const std::string& key, int index, const ValueMap& map);
};

} // namespace norvash
