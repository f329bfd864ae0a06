/*
 * Registers the GUI component types under string names, together with the fields and methods that
 * are exposed by name. Each base stands ahead of the kinds that name it in Inherit, so no
 * registration refers to a type that has yet to be registered.
 */
#include "gui/GuiComponents.h"

#include "engine/scene/FieldCodec.h"
#include "gui/ButtonNode.h"
#include "gui/ButtonTint.h"
#include "gui/DropdownNode.h"
#include "gui/GUIFitter.h"
#include "gui/GUINode.h"
#include "gui/GuiButton.h"
#include "gui/ImageSetter.h"
#include "gui/InputNode.h"
#include "gui/MenuNode.h"
#include "gui/Number.h"
#include "gui/NumberButton.h"
#include "gui/ProgressBar.h"
#include "gui/ScrollDown.h"
#include "gui/Stack.h"
#include "gui/TextNode.h"
#include "gui/TextSetter.h"

namespace norvash {

void RegisterGuiComponents()
{
    // The two object handles are listed once here, and the node kinds below refer to GUINode
    // through Inherit and do not list them again.
    ComponentRegistry::Register<GUINode>("GUINode")
        .Field("contentNode", &GUINode::contentNode)
        .Field("valueNode", &GUINode::valueNode);
    ComponentRegistry::Register<TextNode>("TextNode").Inherit<GUINode>();
    ComponentRegistry::Register<ButtonNode>("ButtonNode")
        .Inherit<TextNode>()
        .Method("OnClick", &ButtonNode::OnClick)
        .Method("OnHold", &ButtonNode::OnHold);
    ComponentRegistry::Register<NumberButton>("NumberButton")
        .Inherit<ButtonNode>()
        .Field("delta", &NumberButton::delta);
    ComponentRegistry::Register<InputNode>("InputNode").Inherit<TextNode>().Method("OnChange", &InputNode::OnChange);
    ComponentRegistry::Register<Number>("Number")
        .Inherit<GUINode>()
        .Field("min", &Number::min)
        .Field("max", &Number::max)
        .Method("OnChange", &Number::OnChange);
    // OnClickBack and OnClickClose are exposed as methods so that the onClick of a GuiButton in
    // the menu's template can be bound to them.
    ComponentRegistry::Register<MenuNode>("MenuNode")
        .Inherit<GUINode>()
        .Field("back", &MenuNode::back)
        .Method("OnClickBack", &MenuNode::OnClickBack)
        .Method("OnClickClose", &MenuNode::OnClickClose);
    // Only OnChange is exposed, for the drop-down's value-changed event. The options and the
    // selection are run-time state that messages fill in, so they are not listed as fields.
    ComponentRegistry::Register<DropdownNode>("DropdownNode")
        .Inherit<GUINode>()
        .Method("OnChange", &DropdownNode::OnChange);
    ComponentRegistry::Register<ProgressBar>("ProgressBar").Inherit<GUINode>();
    ComponentRegistry::Register<Stack>("Stack").Inherit<GUINode>().Field("initSize", &Stack::initSize);
    ComponentRegistry::Register<TextSetter>("TextSetter");
    ComponentRegistry::Register<ImageSetter>("ImageSetter").Field("setHeight", &ImageSetter::setHeight);
    // This is a plain component and not a node, so it has no Inherit. The maxHeight given here
    // holds until a "height" message replaces it.
    ComponentRegistry::Register<GUIFitter>("GUIFitter")
        .Field("source", &GUIFitter::source)
        .Field("expandHeight", &GUIFitter::expandHeight)
        .Field("maxHeight", &GUIFitter::maxHeight);
    // The action is a field because the button raises it; the methods it calls belong to other
    // components.
    ComponentRegistry::Register<GuiButton>("GuiButton").Field("onClick", &GuiButton::onClick);
    ComponentRegistry::Register<ButtonTint>("ButtonTint")
        .Field("hoverColor", &ButtonTint::hoverColor)
        .Field("pressedColor", &ButtonTint::pressedColor);
    ComponentRegistry::Register<ScrollDown>("ScrollDown")
        .Field("node", &ScrollDown::node)
        .Field("count", &ScrollDown::count);
}

} // namespace norvash
