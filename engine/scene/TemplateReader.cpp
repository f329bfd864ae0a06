/*
 * Turns template JSON into a detached tree of scene objects in two passes. The first walks the
 * document recursively, making each object, its children and then its components, while a stack of
 * keys and indices records the current place for error messages. A component field that points at
 * another object cannot look it up yet, so its codec queues a path and a callback through Defer.
 * With the root finished, Read works through that queue in order and hands the tree to the caller.
 * A fault in either pass throws, and the unique_ptr owners free what was built.
 */
#include "engine/scene/TemplateReader.h"

#include "engine/scene/FieldCodec.h"
#include "engine/scene/SceneObject.h"

#include <nlohmann/json.hpp>

namespace norvash {

namespace {

// Keeps the reader's place in the JSON document for error messages.
class PlaceGuard {
public:
    // Pushes on construction and pops on destruction, so the stack matches the nesting of live
    // guards even when an exception unwinds them. Fail builds its message before unwinding begins,
    // so it still sees the full place.
    PlaceGuard(std::vector<std::string>& place, std::string part)
        : place_(place)
    {
        place_.push_back(std::move(part));
    }
    ~PlaceGuard() { place_.pop_back(); }

private:
    std::vector<std::string>& place_;
};

} // namespace

std::string TemplateReader::Place() const
{
    // The parts "children", "0" and "rect" give "/children/0/rect"; an empty stack, meaning the
    // document itself, gives "/".
    std::string p;
    for (const auto& part : place_)
        p += "/" + part;
    return p.empty() ? "/" : p;
}

void TemplateReader::Fail(const std::string& what) const
{
    throw TemplateError(file_ + ": " + Place() + ": " + what);
}

void TemplateReader::Defer(std::string path, std::function<bool(SceneObject&)> bind)
{
    // The place is turned into text now because the guards will have popped it by the time the
    // reference is resolved. The raw current_ pointer stays good meanwhile: handing an object to
    // its parent moves the unique_ptr, not the object.
    deferred_.push_back({ current_, std::move(path), Place(), std::move(bind) });
}

std::unique_ptr<SceneObject> TemplateReader::Read(std::string_view text, const std::string& file)
{
    TemplateReader reader(file);
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw TemplateError(file + ": bad JSON at byte " + std::to_string(e.byte) + ": " + e.what());
    }
    std::unique_ptr<SceneObject> root = reader.ReadObject(j);
    for (const auto& d : reader.deferred_) {
        // Paths start at the object that holds the component: from a child "Label", "../Icon" goes
        // up to its parent and down to the sibling "Icon". The target must be the root or lie
        // below it.
        SceneObject* target = d.from->FindPath(d.path);
        if (!target || !(target == root.get() || root->IsAncestorOf(*target)))
            throw TemplateError(file + ": " + d.place + ": no object at '" + d.path + "'");
        if (!d.bind(*target))
            throw TemplateError(file + ": " + d.place + ": the object at '" + d.path
                + "' has no component of the kind this field needs");
    }
    return root;
}

std::unique_ptr<SceneObject> TemplateReader::ReadObject(const nlohmann::json& j)
{
    if (!j.is_object())
        Fail("expected an object");
    auto object = std::make_unique<SceneObject>();
    // Children and components are only let through here and read afterwards, so the order of work
    // does not depend on the order of the keys.
    for (const auto& [key, value] : j.items()) {
        PlaceGuard guard(place_, key);
        if (key == "name") {
            if (!value.is_string())
                Fail("expected a string");
            object->SetName(value.get<std::string>());
        } else if (key == "active") {
            if (!value.is_boolean())
                Fail("expected true or false");
            object->SetActive(value.get<bool>());
        } else if (key == "rect") {
            ReadRect(value, *object);
        } else if (key == "transform") {
            ReadTransform(value, *object);
        } else if (key != "components" && key != "children") {
            Fail("unknown key");
        }
    }
    if (auto it = j.find("children"); it != j.end()) {
        PlaceGuard guard(place_, "children");
        if (!it->is_array())
            Fail("expected an array");
        for (size_t i = 0; i < it->size(); ++i) {
            PlaceGuard item(place_, std::to_string(i));
            // The child comes back with its whole subtree and components, so references deferred
            // below this object are queued ahead of its own.
            object->AdoptChild(ReadObject((*it)[i]));
        }
    }
    // Components last, so that their references see the whole subtree of the object.
    if (auto it = j.find("components"); it != j.end()) {
        PlaceGuard guard(place_, "components");
        if (!it->is_array())
            Fail("expected an array");
        for (size_t i = 0; i < it->size(); ++i) {
            PlaceGuard item(place_, std::to_string(i));
            // Reading the children may have left current_ at one of them, so it is set back before
            // a field of this object can call Defer.
            current_ = object.get();
            ReadComponent((*it)[i], *object);
        }
    }
    return object;
}

void TemplateReader::ReadRect(const nlohmann::json& j, SceneObject& object)
{
    if (!j.is_object())
        Fail("expected an object");
    // Asking for the writable rectangle also sets hasRect_, so even an empty "rect": {} gives the
    // object a rectangle. Keys left out keep the values rect already has.
    Rect& rect = object.GetRect();
    for (const auto& [key, value] : j.items()) {
        PlaceGuard guard(place_, key);
        Vec2* target = key == "anchorMin" ? &rect.anchorMin
            : key == "anchorMax"          ? &rect.anchorMax
            : key == "pivot"              ? &rect.pivot
            : key == "position"           ? &rect.anchoredPosition
            : key == "size"               ? &rect.sizeDelta
                                          : nullptr;
        if (!target)
            Fail("unknown key");
        FieldCodec<Vec2>::Read(value, *target, *this);
    }
}

void TemplateReader::ReadTransform(const nlohmann::json& j, SceneObject& object)
{
    if (!j.is_object())
        Fail("expected an object");
    // Keys left out keep the defaults of Transform: no rotation and a scale of 1 on each axis.
    for (const auto& [key, value] : j.items()) {
        PlaceGuard guard(place_, key);
        if (key == "position")
            FieldCodec<Vec3>::Read(value, object.transform.localPosition, *this);
        else if (key == "rotation")
            FieldCodec<float>::Read(value, object.transform.localRotation, *this);
        else if (key == "scale")
            FieldCodec<Vec3>::Read(value, object.transform.localScale, *this);
        else
            Fail("unknown key");
    }
}

void TemplateReader::ReadComponent(const nlohmann::json& j, SceneObject& object)
{
    if (!j.is_object())
        Fail("expected an object");
    auto typeIt = j.find("type");
    if (typeIt == j.end() || !typeIt->is_string())
        Fail("a component needs a \"type\" string");
    const ComponentType* type = ComponentRegistry::Find(typeIt->get<std::string>());
    if (!type) {
        // Extends the place so that the message points at the "type" value and not just at the
        // component.
        PlaceGuard guard(place_, "type");
        Fail("unknown component kind '" + typeIt->get<std::string>() + "'");
    }
    std::unique_ptr<Component> component = type->create();
    for (const auto& [key, value] : j.items()) {
        if (key == "type")
            continue;
        PlaceGuard guard(place_, key);
        const FieldInfo* field = type->FindField(key);
        if (!field)
            Fail("unknown field of " + type->name);
        field->read(*component, value, *this);
    }
    // Attached only after its fields are read; until then a fault frees the component on its own.
    // Moving the pointer leaves the component at its address, so callbacks that refer to its
    // fields remain valid.
    object.AddComponent(std::move(component));
}

// Gives each call an empty slot at once and lets a deferred callback fill it, so the bindings keep
// the order of the array. Bindings already in out are dropped first. The callback refers to out
// itself, so the Action must stay at its address until Read has run the queue.
void FieldCodec<Action>::Read(const nlohmann::json& j, Action& out, TemplateReader& reader)
{
    if (!j.is_array())
        reader.Fail("expected an array of {\"target\", \"method\"}");
    out.bindings.clear();
    out.bindings.reserve(j.size());
    for (const auto& call : j) {
        if (!call.is_object() || !call.contains("target") || !call.contains("method") || !call["target"].is_string()
            || !call["method"].is_string())
            reader.Fail("expected {\"target\": path, \"method\": name}");
        size_t slot = out.bindings.size();
        out.bindings.push_back({});
        std::string method = call["method"].get<std::string>();
        reader.Defer(call["target"].get<std::string>(), [&out, slot, method](SceneObject& target) {
            // Binds the first component, in component order, whose exact type is registered and
            // has the method; a later one with the same method is not considered. Finding none
            // returns false, which Read turns into an error.
            for (const auto& c : target.Components()) {
                const Component& part = *c; // typeid of a plain reference has no side effects to warn of
                const ComponentType* type = ComponentRegistry::Find(typeid(part));
                if (const MethodInfo* m = type ? type->FindMethod(method) : nullptr) {
                    out.bindings[slot] = { Handle<Component>(c.get()), m };
                    return true;
                }
            }
            return false;
        });
    }
}

void FieldCodec<Action>::Remap(Action& action, const RemapTable& table)
{
    for (auto& b : action.bindings)
        if (Component* c = b.target.Get())
            if (auto it = table.find(dynamic_cast<const void*>(c)); it != table.end())
                b.target = Handle<Component>(static_cast<Component*>(it->second));
}

} // namespace norvash
