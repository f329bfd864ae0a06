#pragma once

#include "gui/GUINode.h"

#include <optional>
#include <string>

namespace norvash {

class Dropdown;
struct Sprite;

// A drop-down list whose options the server and the client name by key, never by position:
// "list" (a map of option key to text) and "images" (a map of option key to picture name)
// replace the options with the map's entries in their order, and "sel" selects an option by
// key (no value: the first). A choice of the user reports the node id + ".sel" with the
// option's key; the server's own selections are not reported back. Pictures of "images" load
// in routines of this node, and each arrival shows the server's selection again, with its
// picture, unless the user has chosen an option since the last "sel", "list" or "images": then
// the arrival only refreshes the caption, and the user's choice stands.
class DropdownNode : public GUINode {
public:
    // The map of the last "list" or "images": its entries in order are the options.
    std::optional<ValueMap> dict;
    // The option key that the server selected last.
    std::optional<std::string> sel;
    // True only while the server's selection is being applied.
    bool change = false;

    void Set(const std::vector<std::string>& keys, int offset, int index, const Value& value) override;

    // Bound to the drop-down's value-changed event.
    void OnChange();

    // Puts a picture on an option of the drop-down (nothing when there is no such option);
    // when the option is the one shown, the caption shows the picture too.
    static void SetOptionImage(Dropdown& dropdown, int option, const Sprite& sprite);

private:
    Dropdown& NeedDropdown(const std::string& key) const;
    // Loads the picture of one option of "images" and puts it on the option, unless this node
    // is destroyed first; a picture that does not arrive leaves the option's placeholder.
    static Routine LoadOptionImage(Handle<DropdownNode> node, Handle<Dropdown> dropdown, int option, std::string name);
    // After an option's picture has arrived: the server's selection is shown again, unless the
    // user has chosen since.
    void OnOptionImage();
    void SetList(Dropdown& dropdown, const Value& value);
    void SetImages(Dropdown& dropdown, const Value& value);
    void Select(Dropdown& dropdown, const Value& value);
    void StopImageRoutines();

    std::vector<RoutineHandle> imageRoutines_;
    // The user has chosen an option since the server's last "sel", "list" or "images".
    bool userChose_ = false;
};

} // namespace norvash
