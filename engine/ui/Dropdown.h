#pragma once

#include "engine/core/Color.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Action.h"
#include "engine/scene/Handle.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/PointerHandler.h"

#include <string>
#include <vector>

namespace norvash {

class UIImage;
class UIText;
void RegisterUiComponents();

// A choice among options, each a text and/or a picture. The caption text and caption image
// show the selected option. A click opens the list of options over everything else on the
// canvas; a click on an option selects it and closes the list, a click beside the list only
// closes it. onValueChanged runs inside SetValue, at once, whenever the selected number
// becomes another one (from the user or from code); SetValueWithoutNotify and the option
// edits do not raise it.
class Dropdown : public Component, public PointerHandler {
public:
    struct Option {
        std::string text;
        Sprite image;
        bool operator==(const Option&) const = default;
    };

    Handle<UIText> captionText;
    Handle<UIImage> captionImage;
    std::vector<Option> options;
    Action onValueChanged;
    // The look of the list, in canvas units.
    float itemHeight = 40;
    // Space before an option\'s picture and text in the open list.
    float itemPadding = 10;
    float fontSize = 16;
    Color listColor { 1, 1, 1, 1 };
    Color itemColor { 1, 1, 1, 1 };
    Color selectedColor { 0.78f, 0.85f, 1, 1 };
    Color textColor { 0.1f, 0.1f, 0.1f, 1 };

    int Value() const { return value_; }
    // Limited to the options (0 when there are none).
    void SetValue(int value);
    void SetValueWithoutNotify(int value);

    // Empties the options and selects number 0, without raising onValueChanged.
    void ClearOptions();
    void AddOption(Option option);
    // Shows the selected option on the caption text and image.
    void RefreshShownValue();

    void Show();
    void Hide();
    bool IsExpanded() const { return static_cast<bool>(list_); }

    void Awake() override;
    void OnDestroy() override;
    void OnPointerClick(const PointerEvent& event) override;

private:
    friend void RegisterUiComponents();
    int Clamp(int value) const;
    int value_ = 0;
    Handle<SceneObject> list_;
    Handle<SceneObject> blocker_;
};

// One option in an open drop-down list; a click selects it.
class DropdownItem : public Component, public PointerHandler {
public:
    Handle<Dropdown> owner;
    int index = 0;
    void OnPointerClick(const PointerEvent& event) override;
};

// The invisible cover under an open list; a click on it closes the list.
class DropdownBlocker : public Component, public PointerHandler {
public:
    Handle<Dropdown> owner;
    void OnPointerClick(const PointerEvent& event) override;
};

} // namespace norvash
