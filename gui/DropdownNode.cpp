/*
 * Maps messages that name options by key onto a widget that knows options only by position. The
 * link is dict: the entry at place p in the map is the option at position p, so the options and
 * dict are replaced together. Select searches dict for a key to find the position, and OnChange
 * goes the other way, from the widget's position back to the key. Pictures arrive later in
 * routines that carry a position, which is why the routines must be stopped before the options
 * change.
 */
#include "gui/DropdownNode.h"

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/UIImage.h"
#include "gui/GuiError.h"
#include "gui/GuiPicture.h"

namespace norvash {

namespace {

// The picture an option shows until its own arrives: 2 × 2 texels of a pale grey, made once.
const Sprite& Placeholder()
{
    static const Sprite sprite = [] {
        std::vector<uint8_t> rgba(2 * 2 * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = rgba[i + 1] = rgba[i + 2] = 0xE4;
            rgba[i + 3] = 0xFF;
        }
        Sprite s;
        s.texture = Texture::FromPixels(2, 2, std::move(rgba));
        s.rect = { 0, 0, 2, 2 };
        s.pivot = { 0, 0 };
        return s;
    }();
    return sprite;
}

} // namespace

Dropdown& DropdownNode::NeedDropdown(const std::string& key) const
{
    return Need<Dropdown>(valueNode, key, "drop-down");
}

void DropdownNode::Set(const std::vector<std::string>& keys, int offset, int index, const Value& value)
{
    // Keys not matched here, and a path with no key at offset, go on to GUINode::Set, so a
    // drop-down still takes position, size and child keys.
    if (const std::string* at = KeyAt(keys, offset)) {
        const std::string& key = *at;
        if (key == "list") {
            SetList(NeedDropdown(key), value);
            return;
        }
        if (key == "images") {
            SetImages(NeedDropdown(key), value);
            return;
        }
        if (key == "sel") {
            Select(NeedDropdown(key), value);
            return;
        }
    }
    GUINode::Set(keys, offset, index, value);
}

void DropdownNode::StopImageRoutines()
{
    // Pictures still on their way belong to options that are about to go: they must not land
    // on the new options that take the same positions.
    for (RoutineHandle& routine : imageRoutines_)
        routine.Stop();
    imageRoutines_.clear();
}

void DropdownNode::SetList(Dropdown& dropdown, const Value& value)
{
    const ValueMap* map = value.TryAs<ValueMap>();
    if (!map)
        throw GuiError("GUI key list needs a map of option key to text");
    // The whole map is checked before anything is touched, so one entry of the wrong kind leaves
    // the old options, dict and running picture routines as they were.
    for (const auto& entry : *map)
        if (!entry.value.IsNull() && !entry.value.Is<std::string>())
            throw GuiError("GUI key list: option " + entry.key + " needs a text");
    StopImageRoutines();
    dict = *map;
    userChose_ = false;
    dropdown.ClearOptions();
    // An entry without a text still adds an option, with an empty caption, because skipping it
    // would shift the later positions away from dict. With a: "One", b: null, c: "Three", the key
    // c must stay at position 2.
    for (const auto& entry : *map)
        dropdown.AddOption({ entry.value.IsNull() ? std::string() : entry.value.As<std::string>().str(), Sprite() });
    dropdown.RefreshShownValue();
}

void DropdownNode::SetImages(Dropdown& dropdown, const Value& value)
{
    const Sprite& placeholder = Placeholder();
    StopImageRoutines();
    dropdown.ClearOptions();
    const ValueMap* map = value.TryAs<ValueMap>();
    if (!map)
        throw GuiError("GUI key images needs a map of option key to picture name");
    dict = *map;
    userChose_ = false;
    for (const auto& entry : *map) {
        if (!entry.value.IsNull() && !entry.value.Is<std::string>())
            throw GuiError("GUI key images: option " + entry.key + " needs a picture name");
        dropdown.AddOption({ std::string(), placeholder });
        // The position is taken right after the option is added, so the first entry gets 0 and the
        // second 1, the same places they have in dict.
        const int option = static_cast<int>(dropdown.options.size()) - 1;
        std::string name = entry.value.IsNull() ? std::string() : entry.value.As<std::string>().str();
        // The handle is kept so that StopImageRoutines can end the load when the next list or
        // images replaces this option.
        imageRoutines_.push_back(StartRoutine(
            LoadOptionImage(Handle<DropdownNode>(this), Handle<Dropdown>(&dropdown), option, std::move(name))));
    }
    dropdown.RefreshShownValue();
}

void DropdownNode::Select(Dropdown& dropdown, const Value& value)
{
    if (!value.IsNull() && !value.Is<std::string>())
        throw GuiError("GUI key sel needs an option key or no value");
    if (!dict)
        throw GuiError("GUI key sel on drop-down " + GetId() + " before its options");
    // The key is remembered before the search, so a key that dict lacks leaves the shown option
    // alone, yet is tried again when pictures of a later images message arrive.
    sel = value.IsNull() ? std::optional<std::string>() : value.As<std::string>();
    userChose_ = false;
    // SetValue can raise the value-changed event that calls OnChange. With change up, OnChange
    // returns at once; otherwise the server's selection would be reported back and counted as the
    // user's choice.
    change = true;
    // The guard must come down however the selection ends.
    struct Lower {
        bool& flag;
        ~Lower() { flag = false; }
    } lower { change };
    for (size_t p = 0; p < dict->Count(); ++p) {
        const ValueMap::Entry& entry = dict->At(p);
        // Without a key nothing is skipped, so the loop ends at position 0. With sel "b" and
        // options a, b, c, position 0 is passed over and position 1 is set. An empty dict selects
        // nothing.
        if (sel && entry.key != *sel)
            continue;
        if (Log::IsEnabled())
            Log::Info("Dropdown sel " + entry.key + " " + entry.value.ToString());
        dropdown.SetValue(static_cast<int>(p));
        // The caption's sprite is written directly, so a picture that has just arrived for the
        // option already selected is shown even if setting an equal value does nothing. As p
        // counts entries of dict, it is checked against the widget's own options first.
        if (UIImage* caption = dropdown.captionImage.Get())
            if (p < dropdown.options.size())
                caption->sprite = dropdown.options[p].image;
        break;
    }
}

void DropdownNode::OnChange()
{
    if (change || !dict)
        return;
    Dropdown* dropdown = Find<Dropdown>(valueNode);
    if (!dropdown)
        return;
    int p = dropdown->Value();
    // The widget's position is used as an index into dict, so one outside it, such as -1, is
    // dropped without a report.
    if (p < 0 || p >= static_cast<int>(dict->Count()))
        return;
    userChose_ = true;
    Report("sel", Value(dict->At(p).key));
}

void DropdownNode::SetOptionImage(Dropdown& dropdown, int option, const Sprite& sprite)
{
    if (option < 0 || option >= static_cast<int>(dropdown.options.size()))
        return;
    dropdown.options[option].image = sprite;
    if (option == dropdown.Value())
        dropdown.RefreshShownValue();
}

Routine DropdownNode::LoadOptionImage(
    Handle<DropdownNode> node, Handle<Dropdown> dropdown, int option, std::string name)
{
    co_await GuiPicture::StartLoad(*node, GuiPicture::AssetName(name));
    std::optional<Sprite> sprite = GuiPicture::MakeSprite(name);
    if (!sprite)
        co_return;
    // The node or the widget may have gone during the wait, so both are looked up again through
    // their handles and no reference is held across the co_await.
    DropdownNode* n = node.Get();
    Dropdown* d = dropdown.Get();
    if (!n || n->Object().IsDestroyed() || !d)
        co_return;
    if (Log::IsEnabled())
        Log::Info("DROPDOWN LOADED " + GuiPicture::Text(*sprite));
    // An empty sprite keeps the placeholder, and a position past the end means the options became
    // fewer during the load.
    if (!*sprite || option >= static_cast<int>(d->options.size()))
        co_return;
    // The option gets its picture first, because OnOptionImage leads to Select, which copies the
    // option's image to the caption. In the other order the caption would receive the placeholder.
    SetOptionImage(*d, option, *sprite);
    n->OnOptionImage();
}

void DropdownNode::OnOptionImage()
{
    // Once the user has chosen, the picture (shown on the caption when it is the chosen
    // option's own) leaves the choice alone.
    if (userChose_)
        return;
    // The remembered selection goes through Select again as if the server had repeated it; an
    // unset sel becomes an empty value and so the first option.
    Select(NeedDropdown("sel"), sel ? Value(*sel) : Value());
}

} // namespace norvash
