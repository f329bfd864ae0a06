/*
 * Binds the names used in templates to the UI component classes and their members. Each Register
 * call takes a class and its name, and the chained calls pair a key with a pointer to a member.
 * The member types are read through FieldCodec, so the codec headers above have to be included
 * before the registrations that use them: UiCodecs.h brings those for Padding and the option list.
 * The key strings are independent of the C++ names: renaming a member needs a change only here,
 * while changing a string alters what existing templates must say.
 */
#include "engine/ui/UiComponents.h"

#include "engine/scene/LayoutInputCodec.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiCodecs.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace norvash {

namespace {

// One field list for the two linear groups, so a key added here appears in both. T must have all
// seven members under these names, or the instantiation does not compile. They may be inherited,
// as in VerticalLayoutGroup, which declares none itself. The direction is no field: the class
// picks it in its constructor, so a template chooses it by component name.
template <class T> void RegisterLinear(const char* name)
{
    ComponentRegistry::Register<T>(name)
        .Field("padding", &T::padding)
        .Field("childAlignment", &T::childAlignment)
        .Field("spacing", &T::spacing)
        .Field("childControlWidth", &T::childControlWidth)
        .Field("childControlHeight", &T::childControlHeight)
        .Field("childForceExpandWidth", &T::childForceExpandWidth)
        .Field("childForceExpandHeight", &T::childForceExpandHeight);
}

} // namespace

// There is no flag here to notice a repeated call: each call runs every registration again and
// relies on ComponentRegistry to cope with a name it already has. A new component kind needs its
// own entry in this function before a template can name it.
void RegisterUiComponents()
{
    ComponentRegistry::Register<Canvas>("Canvas")
        .Field("scaleFactor", &Canvas::scaleFactor)
        .Field("sortOrder", &Canvas::sortOrder);
    // The key imageType stands for the member named type; the other keys match their members.
    ComponentRegistry::Register<UIImage>("UIImage")
        .Field("enabled", &UIImage::enabled)
        .Field("color", &UIImage::color)
        .Field("raycastTarget", &UIImage::raycastTarget)
        .Field("sprite", &UIImage::sprite)
        .Field("imageType", &UIImage::type)
        .Field("fillMethod", &UIImage::fillMethod)
        .Field("fillOrigin", &UIImage::fillOrigin)
        .Field("fillAmount", &UIImage::fillAmount)
        .Field("preserveAspect", &UIImage::preserveAspect)
        .Field("tintSprite", &UIImage::tintSprite);
    // The first three members are inherited, so these are pointers to members of a base class,
    // which Field has to accept for UIText. The other seven are LayoutInput wrappers, where
    // assigning a different value counts a layout change; a plain member put in their place would
    // no longer tell the canvas that its layout is out of date.
    ComponentRegistry::Register<UIText>("UIText")
        .Field("enabled", &UIText::enabled)
        .Field("color", &UIText::color)
        .Field("raycastTarget", &UIText::raycastTarget)
        .Field("text", &UIText::text)
        .Field("font", &UIText::font)
        .Field("fontSize", &UIText::fontSize)
        .Field("alignment", &UIText::alignment)
        .Field("wrap", &UIText::wrap)
        .Field("shrinkToFit", &UIText::shrinkToFit)
        .Field("minFontSize", &UIText::minFontSize);
    // With no fields to set, a template can only state that the component is there.
    ComponentRegistry::Register<RectMask>("RectMask");
    RegisterLinear<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    RegisterLinear<VerticalLayoutGroup>("VerticalLayoutGroup");
    // Shares the padding, childAlignment and spacing keys with the linear groups but has none of
    // their childControl and childForceExpand keys, so it cannot go through RegisterLinear.
    ComponentRegistry::Register<GridLayoutGroup>("GridLayoutGroup")
        .Field("padding", &GridLayoutGroup::padding)
        .Field("childAlignment", &GridLayoutGroup::childAlignment)
        .Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Field("constraint", &GridLayoutGroup::constraint)
        .Field("constraintCount", &GridLayoutGroup::constraintCount)
        .Field("fitCellsToWidth", &GridLayoutGroup::fitCellsToWidth);
    ComponentRegistry::Register<ContentSizeFitter>("ContentSizeFitter")
        .Field("horizontalFit", &ContentSizeFitter::horizontalFit)
        .Field("verticalFit", &ContentSizeFitter::verticalFit);
    ComponentRegistry::Register<LayoutElement>("LayoutElement")
        .Field("minWidth", &LayoutElement::minWidth)
        .Field("minHeight", &LayoutElement::minHeight)
        .Field("preferredWidth", &LayoutElement::preferredWidth)
        .Field("preferredHeight", &LayoutElement::preferredHeight)
        .Field("flexibleWidth", &LayoutElement::flexibleWidth)
        .Field("flexibleHeight", &LayoutElement::flexibleHeight)
        .Field("priority", &LayoutElement::priority)
        .Field("ignoreLayout", &LayoutElement::ignoreLayout);
    // The key text is bound to text_ itself, so code that must run when the text changes cannot
    // count on a registered setter. The two methods are registered by name beside the fields, so
    // renaming their strings affects whoever looks them up.
    ComponentRegistry::Register<InputField>("InputField")
        .Field("text", &InputField::text_)
        .Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder)
        .Field("contentType", &InputField::contentType)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("caretColor", &InputField::caretColor)
        .Field("onValueChanged", &InputField::onValueChanged)
        .Field("onEndEdit", &InputField::onEndEdit)
        .Method("ActivateInputField", &InputField::ActivateInputField)
        .Method("DeactivateInputField", &InputField::DeactivateInputField);
    // As with the input field, value is bound directly to the member value_. The options key needs
    // the vector codec from UiCodecs.h.
    ComponentRegistry::Register<Dropdown>("Dropdown")
        .Field("captionText", &Dropdown::captionText)
        .Field("captionImage", &Dropdown::captionImage)
        .Field("options", &Dropdown::options)
        .Field("value", &Dropdown::value_)
        .Field("onValueChanged", &Dropdown::onValueChanged)
        .Field("itemHeight", &Dropdown::itemHeight)
        .Field("itemPadding", &Dropdown::itemPadding)
        .Field("fontSize", &Dropdown::fontSize)
        .Field("listColor", &Dropdown::listColor)
        .Field("itemColor", &Dropdown::itemColor)
        .Field("selectedColor", &Dropdown::selectedColor)
        .Field("textColor", &Dropdown::textColor)
        .Method("Show", &Dropdown::Show)
        .Method("Hide", &Dropdown::Hide);
    ComponentRegistry::Register<DropdownItem>("DropdownItem")
        .Field("owner", &DropdownItem::owner)
        .Field("index", &DropdownItem::index);
    ComponentRegistry::Register<DropdownBlocker>("DropdownBlocker").Field("owner", &DropdownBlocker::owner);
    ComponentRegistry::Register<ScrollView>("ScrollView")
        .Field("content", &ScrollView::content)
        .Field("viewport", &ScrollView::viewport)
        .Field("horizontal", &ScrollView::horizontal)
        .Field("vertical", &ScrollView::vertical)
        .Field("scrollSensitivity", &ScrollView::scrollSensitivity)
        .Field("onValueChanged", &ScrollView::onValueChanged);
}

} // namespace norvash
