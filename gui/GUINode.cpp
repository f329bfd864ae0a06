/*
 * Applies server messages to a tree of UI objects, one key of the path at a time. Set calls itself
 * on a child node with the next offset, and Create calls it for each entry of a map, so nested
 * maps build whole subtrees by the same route as single messages. Setters are found through an
 * index that each node builds on first use and that SetterTreeChanged discards upwards when Set
 * adds or removes a child. Pictures load in routines that hold handles, since their node may be
 * gone when they resume. In the other direction, GetId rebuilds the key path from the object names
 * and Report sends it with a value.
 */
#include "gui/GUINode.h"

#include "engine/core/Log.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UiCast.h"
#include "engine/ui/UiGeometry.h"
#include "gui/GuiPicture.h"
#include "gui/IGUISetter.h"
#include "gui/PlacementCode.h"
#include "settings/Props.h"

#include <algorithm>
#include <cctype>

namespace norvash {

namespace {

std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The corner, edge midpoint or centre that an "align" code names: "l" wins over "r", "t" over
// "b", and anything else is the centre.
Vec2 Placement(const std::string& code)
{
    // The axes are read separately, with y growing upwards: "rb" gives (1, 0) and "t" gives (0.5,
    // 1).
    float x = code.find('l') != std::string::npos ? 0.0f : code.find('r') != std::string::npos ? 1.0f : 0.5f;
    float y = code.find('t') != std::string::npos ? 1.0f : code.find('b') != std::string::npos ? 0.0f : 0.5f;
    return { x, y };
}

// A direct child by name, passing over children destroyed in this frame: they are renamed
// "ToDestroy" and must not be found again, whatever the server calls its nodes.
SceneObject* FindLiveChild(const SceneObject& parent, const std::string& name)
{
    for (const auto& child : parent.Children())
        if (child->Name() == name && !child->IsDestroyed())
            return child.get();
    return nullptr;
}

// The node on an object, by the UI's cached cast: the walk asks this of the objects along a
// message's path, and dynamic_cast compares type names.
GUINode* NodeOn(const SceneObject& object)
{
    for (const auto& c : object.Components())
        if (auto* node = UiCast<GUINode>::From(c.get()); node && !c->IsDestroying())
            return node;
    return nullptr;
}

} // namespace

SceneObject* GUINode::Live(const Handle<SceneObject>& object)
{
    SceneObject* o = object.Get();
    return o && !o->IsDestroyed() ? o : nullptr;
}

void GUINode::Set(const std::vector<std::string>& keys, int offset, int index, const Value& value)
{
    const std::string* at = KeyAt(keys, offset);
    if (!at)
        return;
    const std::string& key = *at;
    if (Log::IsEnabled())
        Log::Info(
            "GUINode.Set " + key + " " + std::to_string(offset) + " " + std::to_string(index) + " " + value.ToString());

    // Setters come before the node's own properties, so a GUIFitter in the subtree can take
    // "height" as its maximum before SetProperty would resize this node.
    if (OfferSetters(key, keys, offset, index, value))
        return;
    // Property keys come before child names, so a child called "x" or "image" cannot be reached or
    // replaced by a message.
    if (SetProperty(key, value))
        return;

    if (SceneObject* content = Live(contentNode)) {
        if (SceneObject* child = FindLiveChild(*content, key)) {
            // For the path menu, title, x the root finds menu at offset 0, menu finds title at
            // offset 1, and title takes x as a property at offset 2. The index travels along
            // unchanged.
            if (offset + 1 < static_cast<int>(keys.size())) {
                GUINode* node = NodeOn(*child);
                if (!node)
                    throw GuiError("GUI path leads into " + key + ", which is not a node");
                node->Set(keys, offset + 1, index, value);
                return;
            }
            if (Log::IsEnabled())
                Log::Info("Destroy GUINode " + child->Name());
            // The old child goes before the creation below, so a map sent to an existing name
            // replaces the node, while another value, such as null, only removes it.
            child->SetName("ToDestroy");
            child->Destroy();
            SetterTreeChanged();
        }
    }

    // A value that is not a map creates nothing, so removing a child that does not exist passes
    // silently.
    if (const ValueMap* map = value.TryAs<ValueMap>())
        Create(key, index, *map);
}

bool GUINode::OfferSetters(
    const std::string& key, const std::vector<std::string>& keys, int offset, int index, const Value& value)
{
    SceneObject& self = Object();
    // An inactive node offers nothing to its setters, but Set still goes on to its properties and
    // children.
    if (!self.ActiveSelf())
        return false;
    const std::vector<KeySetters>& byKey = SetterIndex();
    const auto found = std::find_if(byKey.begin(), byKey.end(), [&](const KeySetters& k) { return k.key == key; });
    if (found == byKey.end())
        return false;
    const std::vector<SetterEntry>& entries = found->entries;
    // By position: a setter may start a routine, and nothing it does may shift the list under us.
    for (size_t i = 0; i < entries.size(); ++i) {
        const SetterEntry& entry = entries[i];
        SceneObject* object = entry.object.Get();
        // The index is rebuilt only after changes made through Set, so an object destroyed by
        // other means can still have an entry here.
        if (!object || object->IsDestroyed())
            continue;
        // Inactive objects and everything below them are passed over, up to this node's object.
        SceneObject* o = object;
        // The climb stops at the first inactive object, so reaching self proves that the entry's
        // object and everything between are active. With self above A above B and A inactive, an
        // entry on B stops at A and is skipped. An entry on self passes at once.
        while (o && o != &self && o->ActiveSelf())
            o = o->Parent();
        if (o != &self)
            continue;
        if (GUINode* node = entry.node.Get()) {
            // The child node searches its own index for the same key at the same offset, because
            // offering a key does not use it up.
            if (node->OfferSetters(key, keys, offset, index, value))
                return true;
        } else if (Component* component = entry.setter.Get()) {
            if (auto* setter = UiCast<IGUISetter>::From(component))
                if (setter->Set(keys, offset, index, value))
                    return true;
        }
    }
    return false;
}

const std::vector<GUINode::KeySetters>& GUINode::SetterIndex()
{
    if (!setters.ready) {
        setters.ready = true;
        // Only the entries are cleared, so the key strings can be reused while indexing. Keys that
        // nobody claims any more end up empty and are erased afterwards.
        for (KeySetters& k : setters.byKey)
            k.entries.clear();
        IndexObject(Object());
        std::erase_if(setters.byKey, [](const KeySetters& k) { return k.entries.empty(); });
    }
    return setters.byKey;
}

void GUINode::IndexObject(SceneObject& object)
{
    // The object's own components are added before its children are visited, which gives the
    // depth-first order in which setters are offered.
    for (const auto& component : object.Components())
        if (auto* setter = UiCast<IGUISetter>::From(component.get()))
            for (std::string_view key : setter->ClaimedKeys())
                AddSetterEntry(key, { Handle<SceneObject>(&object), Handle<Component>(component.get()), {} });
    for (const auto& child : object.Children()) {
        if (child->IsDestroyed())
            continue;
        if (GUINode* node = NodeOn(*child)) {
            // Asking the child for its index builds it if needed, so a ready node has only ready
            // nodes below it. A child with three setters for one key adds a single entry here, and
            // its subtree is not entered again.
            for (const KeySetters& k : node->SetterIndex())
                AddSetterEntry(k.key, { Handle<SceneObject>(child.get()), {}, Handle<GUINode>(node) });
            continue;
        }
        IndexObject(*child);
    }
}

void GUINode::AddSetterEntry(std::string_view key, SetterEntry entry)
{
    auto found
        = std::find_if(setters.byKey.begin(), setters.byKey.end(), [&](const KeySetters& k) { return k.key == key; });
    if (found == setters.byKey.end()) {
        setters.byKey.push_back({ std::string(key), {} });
        // The push_back may move the vector's storage, so the iterator is taken afresh before it
        // is used.
        found = setters.byKey.end() - 1;
    }
    found->entries.push_back(std::move(entry));
}

void GUINode::SetterTreeChanged()
{
    // A node that is not ready has every node above it not ready either.
    for (SceneObject* o = &Object(); o; o = o->Parent()) {
        GUINode* node = NodeOn(*o);
        if (!node)
            continue;
        // Stopping early is correct only because building a node's index also builds those of the
        // nodes below it.
        if (!node->setters.ready)
            return;
        node->setters.ready = false;
    }
}

// Returns true when the key was a property, which ends Set, and false to let Set look for a child
// of that name. Values are read and checked before the layout is written, so a value of the wrong
// kind changes nothing.
bool GUINode::SetProperty(const std::string& key, const Value& value)
{
    if (key == "image") {
        std::string name = GuiError::NeedStringOrNone(key, value);
        SceneObject* object = Live(valueNode);
        if (!object)
            throw GuiError("GUI key image on node " + GetId() + ", which has no picture");
        StartOnMain(LoadImage(Handle<UIImage>(object->GetComponent<UIImage>()), std::move(name)));
        return true;
    }
    if (key == "x" || key == "y") {
        float v = GuiError::NeedFloat(key, value);
        Vec2& position = Object().GetRect().anchoredPosition;
        (key == "x" ? position.x : position.y) = v;
        return true;
    }
    if (key == "width" || key == "height") {
        float v = GuiError::NeedFloat(key, value);
        bool width = key == "width";
        // A fitter that still controlled this axis would overwrite the size, so it is released for
        // this axis and keeps the other.
        if (auto* fitter = Object().GetComponent<ContentSizeFitter>())
            (width ? fitter->horizontalFit : fitter->verticalFit) = ContentSizeFitter::FitMode::Unconstrained;
        // Zero or less is measured from the parent's size: in a parent 800 wide, a width of 0
        // gives 800 and -20 gives 780.
        if (v <= 0) {
            RectF parent = UiGeometry::ParentRectFor(Object());
            v += width ? parent.width : parent.height;
        }
        Vec2& size = Object().GetRect().sizeDelta;
        (width ? size.x : size.y) = v;
        return true;
    }
    if (key == "align") {
        Vec2 point = Placement(Lower(GuiError::NeedValue(key, value).ToString()));
        Rect& rect = Object().GetRect();
        // With pivot and anchors at one point, the object's corner sits on the same corner of its
        // parent. The position is then reset, so x and y must come after "align" in a map to have
        // effect.
        rect.pivot = rect.anchorMin = rect.anchorMax = point;
        rect.anchoredPosition = { 0, 0 };
        return true;
    }
    if (key == "calign") {
        TextAnchor alignment = AnchorOfCode(Lower(GuiError::NeedValue(key, value).ToString()));
        auto* group = Object().GetComponent<LayoutGroup>();
        if (!group)
            throw GuiError("GUI key calign on node " + GetId() + ", which has no layout group");
        group->childAlignment = alignment;
        return true;
    }
    if (key == "spacing") {
        float v = GuiError::NeedFloat(key, value);
        auto* grid = Object().GetComponent<GridLayoutGroup>();
        if (!grid)
            throw GuiError("GUI key spacing on node " + GetId() + ", which has no grid");
        grid->spacing = { v, v };
        return true;
    }
    return false;
}

void GUINode::Create(const std::string& key, int index, const ValueMap& map)
{
    Log::Info("Create GUINode");
    SceneObject* content = Live(contentNode);
    if (!content)
        throw GuiError("GUI node " + GetId() + " cannot hold children, so " + key + " is not created");
    const Value* type = map.Find("type");
    if (!type || type->IsNull())
        throw GuiError("GUI node " + key + " to create has no type");

    Value folder = Props::Get("gui", Value());
    std::string typeName = type->ToString();
    // No separator is added between folder and type: "menus/" and "shop" give "menus/shop". If
    // that is not found, the bare type is tried.
    std::string path = folder.ToString() + typeName;
    const SceneObject* prototype = Resources::LoadTemplate(path);
    if (!prototype && !folder.IsNull())
        prototype = Resources::LoadTemplate(typeName);
    // An unknown template is logged and not thrown, so the remaining entries of an enclosing map
    // are still applied.
    if (!prototype) {
        Log::Error("No GUI template " + path);
        return;
    }

    if (Log::IsEnabled())
        Log::Info("Instantiate GUINode " + content->Name());
    SceneObject& copy = Scene::Instantiate(*prototype, content);
    copy.SetName(key);
    // An index past the last sibling (or below -1) leaves the new node last.
    if (index >= 0 && index < static_cast<int>(content->ChildCount()))
        copy.SetSiblingIndex(index);
    // The nodes above are marked before the entries are applied, since an entry may throw and the
    // new object would then stay in the tree without being indexed.
    SetterTreeChanged();

    GUINode* node = copy.GetComponent<GUINode>();
    if (!node)
        throw GuiError("GUI template " + path + " has no node");
    // One single-key path is reused for all entries, and index -1 puts children created by nested
    // maps last.
    std::vector<std::string> entryKey(1);
    for (const auto& entry : map) {
        entryKey[0] = entry.key;
        node->Set(entryKey, 0, -1, entry.value);
    }

    // The content's size depends on its children only when it has a fitter, so only then is a
    // rebuild requested.
    if (content->GetComponent<ContentSizeFitter>() && GuiController::current)
        GuiController::current->AddUIRebuild(*content);
}

std::string GUINode::GetId() const
{
    const SceneObject* canvas = nullptr;
    if (GuiController::current)
        if (Canvas* c = GuiController::current->UiCanvas())
            canvas = &c->Object();
    std::string id = Object().Name();
    for (const SceneObject* o = Object().Parent(); o; o = o->Parent()) {
        // With a known canvas the climb ends at exactly that object and passes through nested
        // ones; otherwise the nearest Canvas ends it.
        if (canvas ? o == canvas : o->GetComponent<Canvas>() != nullptr)
            break;
        // Names are put in front while climbing, so title below menu gives "menu.title". Objects
        // without a node add nothing, because the key path does not name them.
        if (o->GetComponent<GUINode>())
            id = o->Name() + "." + id;
    }
    return id;
}

void GUINode::Report(std::string_view suffix, Value value, LogValue logValue) const
{
    if (GuiController* controller = GuiController::current)
        controller->ChangeGUI(GetId() + "." + std::string(suffix), std::move(value), logValue);
}

Routine GUINode::LoadImage(Handle<UIImage> image, std::string name)
{
    // The work is in a static coroutine that takes a handle, because a member coroutine would keep
    // a bare this pointer across the wait.
    return LoadImageRoutine(Handle<GUINode>(this), std::move(image), std::move(name));
}

RoutineHandle GUINode::StartOnMain(Routine routine)
{
    return GuiPicture::StartOnMain(*this, std::move(routine));
}

Routine GUINode::LoadImageRoutine(Handle<GUINode> node, Handle<UIImage> image, std::string name)
{
    co_await GuiPicture::StartLoad(*node, GuiPicture::AssetName(name));
    std::optional<Sprite> sprite = GuiPicture::MakeSprite(name);
    // Without a sprite the image keeps the picture it already shows.
    if (!sprite)
        co_return;
    GUINode* n = node.Get();
    if (!n || n->Object().IsDestroyed())
        co_return;
    if (UIImage* target = image.Get())
        GuiPicture::Show(*target, *sprite);
}

} // namespace norvash
