/*
 * Keeps a selected index within the options, shows that option in the caption, and opens a list to
 * pick another. A click toggles between Show, which builds a screen-wide blocker and a scrolling
 * list under the canvas root, and Hide, which takes both down. Rows and blocker reach the
 * drop-down through an owner handle: a row sets the value and closes, the blocker only closes.
 */
#include "engine/ui/Dropdown.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiGeometry.h"

#include <algorithm>

namespace norvash {

namespace {

// Anchors and pivot all sit at the parent's top left corner, so sizeDelta is the plain size and
// going down takes a negative y: with rows 40 high, row 2 lies at y -80.
void PlaceTopLeft(SceneObject& o, Vec2 topLeft, Vec2 size)
{
    Rect& r = o.GetRect();
    r.anchorMin = r.anchorMax = { 0, 1 };
    r.pivot = { 0, 1 };
    r.anchoredPosition = topLeft;
    r.sizeDelta = size;
}

} // namespace

// An empty list gives 0, since std::clamp must not get an upper bound of -1. With three options, 7
// becomes 2 and -5 becomes 0.
int Dropdown::Clamp(int value) const
{
    if (options.empty())
        return 0;
    return std::clamp(value, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::Awake()
{
    value_ = Clamp(value_);
    RefreshShownValue();
}

void Dropdown::SetValueWithoutNotify(int value)
{
    value_ = Clamp(value);
    RefreshShownValue();
}

// Compares after clamping: with three options and the last selected, SetValue(9) notifies nobody.
// Value and caption are updated first, so listeners see the new state.
void Dropdown::SetValue(int value)
{
    int v = Clamp(value);
    if (v == value_)
        return;
    value_ = v;
    RefreshShownValue();
    onValueChanged.Invoke();
}

void Dropdown::ClearOptions()
{
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

// The caption is refreshed because the first option added to an empty list becomes the shown one,
// value_ being 0.
void Dropdown::AddOption(Option option)
{
    options.push_back(std::move(option));
    RefreshShownValue();
}

void Dropdown::RefreshShownValue()
{
    const Option* shown = value_ >= 0 && value_ < static_cast<int>(options.size()) ? &options[value_] : nullptr;
    if (UIText* t = captionText.Get())
        t->text = shown ? shown->text : "";
    if (UIImage* i = captionImage.Get()) {
        i->sprite = shown ? shown->image : Sprite {};
        i->enabled = static_cast<bool>(i->sprite);
    }
}

void Dropdown::OnPointerClick(const PointerEvent&)
{
    if (IsExpanded())
        Hide();
    else
        Show();
}

void Dropdown::Show()
{
    if (IsExpanded() || !HasObject())
        return;
    Canvas* canvas = Canvas::Of(Object());
    if (!canvas)
        return;
    SceneObject& root = canvas->Object();
    RectF screen = canvas->CanvasRect();
    RectF own = UiGeometry::CanvasRectOf(Object());

    // Added to the root before the list, so that the list is drawn over it.
    SceneObject& blocker = root.AddChild("Dropdown Blocker");
    Rect& br = blocker.GetRect();
    br.anchorMin = { 0, 0 };
    br.anchorMax = { 1, 1 };
    br.sizeDelta = { 0, 0 };
    blocker.AddComponent<UIImage>().color = Color::Clear();
    blocker.AddComponent<DropdownBlocker>().owner = this;
    blocker_ = &blocker;

    // Below the drop-down, or above it where the screen ends too soon; a list taller than the
    // room on either side gets the larger side and scrolls.
    float full = itemHeight * static_cast<float>(options.size());
    float below = own.y;
    float above = screen.height - (own.y + own.height);
    // y grows upwards. On a screen 800 high, a drop-down at y 100 and 40 high has 100 below and
    // 660 above; a list of 300 opens upwards, its top at 100 + 40 + 300 = 440, placed at 440 - 800
    // = -360.
    bool down = full <= below || below >= above;
    float height = std::min(full, std::max(0.0f, down ? below : above));
    float top = down ? own.y : own.y + own.height + height;
    SceneObject& list = root.AddChild("Dropdown List");
    PlaceTopLeft(list, { own.x, top - screen.height }, { own.width, height });
    list.AddComponent<UIImage>().color = listColor;
    list.AddComponent<RectMask>();
    auto& scroll = list.AddComponent<ScrollView>();
    scroll.horizontal = false;
    // height is at most full, which keeps the clamp's bounds in order. With rows of 30, full 300
    // and height 200, option 8 asks for 240 and gets 100, the end of the list.
    SceneObject& items = list.AddChild("Items");
    // Scrolled so that the selected option is at the top, as far as the list allows.
    PlaceTopLeft(
        items, { 0, std::clamp(itemHeight * static_cast<float>(value_), 0.0f, full - height) }, { own.width, full });
    scroll.content = &items;
    list_ = &list;

    for (size_t i = 0; i < options.size(); ++i) {
        const Option& option = options[i];
        SceneObject& item = items.AddChild("Item " + std::to_string(i));
        PlaceTopLeft(item, { 0, -itemHeight * static_cast<float>(i) }, { own.width, itemHeight });
        item.AddComponent<UIImage>().color = static_cast<int>(i) == value_ ? selectedColor : itemColor;
        auto& handler = item.AddComponent<DropdownItem>();
        handler.owner = this;
        handler.index = static_cast<int>(i);
        float textLeft = itemPadding;
        if (option.image) {
            SceneObject& picture = item.AddChild("Image");
            PlaceTopLeft(picture, { itemPadding, -2 }, { itemHeight - 4, itemHeight - 4 });
            auto& image = picture.AddComponent<UIImage>();
            image.sprite = option.image;
            image.preserveAspect = true;
            image.raycastTarget = false;
            // The picture's right edge is at itemPadding + itemHeight - 4, which leaves a gap of
            // 10 before the text.
            textLeft = itemPadding + itemHeight + 6;
        }
        if (!option.text.empty()) {
            SceneObject& label = item.AddChild("Text");
            PlaceTopLeft(label, { textLeft, 0 }, { own.width - textLeft - 4, itemHeight });
            auto& text = label.AddComponent<UIText>();
            text.text = option.text;
            text.fontSize = fontSize;
            text.color = textColor;
            text.alignment = TextAnchor::MiddleLeft;
            text.wrap = false;
            text.raycastTarget = false;
        }
    }
}

void Dropdown::Hide()
{
    // Out of sight and reach at once; freed at the end of the frame.
    for (Handle<SceneObject>* h : { &list_, &blocker_ }) {
        if (SceneObject* o = h->Get()) {
            o->SetActive(false);
            o->Destroy();
        }
        // With the handles empty, a repeated Hide does nothing.
        h->Reset();
    }
}

// List and blocker hang under the canvas root, not under this object, so they would outlive it.
void Dropdown::OnDestroy()
{
    Hide();
}

void DropdownItem::OnPointerClick(const PointerEvent&)
{
    // A listener called by SetValue may destroy the drop-down or this row, so the handle is copied
    // to the stack and looked up again before Hide. Picking the selected option again just closes
    // the list.
    Handle<Dropdown> keep = owner;
    if (Dropdown* d = keep.Get())
        d->SetValue(index);
    if (Dropdown* d = keep.Get())
        d->Hide();
}

void DropdownBlocker::OnPointerClick(const PointerEvent&)
{
    if (Dropdown* d = owner.Get())
        d->Hide();
}

} // namespace norvash
