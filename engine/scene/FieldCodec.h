#pragma once

#include "engine/core/Color.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Action.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TemplateReader.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace norvash {

// How a field type reads from a template's JSON and is remapped on a copy. Specialise it for
// new field types next to the type (the render and UI layers do so for sprites, fonts and
// their enums). Read throws TemplateError (through reader.Fail) for a value of the wrong kind.
template <class T, class = void> struct FieldCodec;

// Enums list their names once: specialise EnumNames<E> with a static constexpr array of
// std::pair<std::string_view, E> named values, and the field reads from those names.
template <class E> struct EnumNames;

template <class T> struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(const nlohmann::json& j, T& out, TemplateReader& reader)
    {
        if (!j.is_number() || (std::is_integral_v<T> && !j.is_number_integer()))
            reader.Fail(std::is_integral_v<T> ? "expected an integer" : "expected a number");
        out = j.get<T>();
    }
    static void Remap(T&, const RemapTable&) { }
};

template <> struct FieldCodec<bool> {
    static void Read(const nlohmann::json& j, bool& out, TemplateReader& reader)
    {
        if (!j.is_boolean())
            reader.Fail("expected true or false");
        out = j.get<bool>();
    }
    static void Remap(bool&, const RemapTable&) { }
};

template <> struct FieldCodec<std::string> {
    static void Read(const nlohmann::json& j, std::string& out, TemplateReader& reader)
    {
        if (!j.is_string())
            reader.Fail("expected a string");
        out = j.get<std::string>();
    }
    static void Remap(std::string&, const RemapTable&) { }
};

// Reads an array of minCount to maxCount numbers (at most four) into out and returns how many
// there were; anything else fails with `expected`.
inline size_t ReadNumbers(const nlohmann::json& j, size_t minCount, size_t maxCount, float (&out)[4],
    TemplateReader& reader, const char* expected)
{
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount)
        reader.Fail(expected);
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number())
            reader.Fail(expected);
        out[i] = j[i].get<float>();
    }
    return j.size();
}

template <> struct FieldCodec<Vec2> {
    static void Read(const nlohmann::json& j, Vec2& out, TemplateReader& reader)
    {
        float v[4];
        ReadNumbers(j, 2, 2, v, reader, "expected [x, y]");
        out = { v[0], v[1] };
    }
    static void Remap(Vec2&, const RemapTable&) { }
};

template <> struct FieldCodec<Vec3> {
    static void Read(const nlohmann::json& j, Vec3& out, TemplateReader& reader)
    {
        float v[4];
        size_t n = ReadNumbers(j, 2, 3, v, reader, "expected [x, y, z]");
        out = { v[0], v[1], n == 3 ? v[2] : 0.0f };
    }
    static void Remap(Vec3&, const RemapTable&) { }
};

template <> struct FieldCodec<Color> {
    static void Read(const nlohmann::json& j, Color& out, TemplateReader& reader)
    {
        if (j.is_string()) {
            auto c = Color::ParseHtml(j.get<std::string>());
            if (!c)
                reader.Fail("not a colour: " + j.get<std::string>());
            out = *c;
            return;
        }
        float v[4];
        size_t n = ReadNumbers(j, 3, 4, v, reader, "expected a colour string or [r, g, b, a]");
        out = { v[0], v[1], v[2], n == 4 ? v[3] : 1.0f };
    }
    static void Remap(Color&, const RemapTable&) { }
};

template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(const nlohmann::json& j, E& out, TemplateReader& reader)
    {
        if (j.is_string()) {
            for (const auto& [name, value] : EnumNames<E>::values)
                if (name == j.get<std::string>()) {
                    out = value;
                    return;
                }
        }
        std::string names;
        for (const auto& [name, value] : EnumNames<E>::values)
            names += (names.empty() ? "" : ", ") + std::string(name);
        reader.Fail("expected one of " + names);
    }
    static void Remap(E&, const RemapTable&) { }
};

// References: the path of an object relative to the object that holds the component
// ("Label", "Content/Items", ".", ".."); for a component reference, the first component of
// the field's type on that object.
template <> struct FieldCodec<Handle<SceneObject>> {
    static void Read(const nlohmann::json& j, Handle<SceneObject>& out, TemplateReader& reader)
    {
        if (j.is_null()) {
            out.Reset();
            return;
        }
        if (!j.is_string())
            reader.Fail("expected an object path");
        reader.Defer(j.get<std::string>(), [&out](SceneObject& target) {
            out = Handle<SceneObject>(&target);
            return true;
        });
    }
    static void Remap(Handle<SceneObject>& h, const RemapTable& table)
    {
        if (SceneObject* o = h.Get())
            if (auto it = table.find(o); it != table.end())
                h = Handle<SceneObject>(static_cast<SceneObject*>(it->second));
    }
};

template <class C> struct FieldCodec<Handle<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static void Read(const nlohmann::json& j, Handle<C>& out, TemplateReader& reader)
    {
        if (j.is_null()) {
            out.Reset();
            return;
        }
        if (!j.is_string())
            reader.Fail("expected an object path");
        reader.Defer(j.get<std::string>(), [&out](SceneObject& target) {
            C* c = target.GetComponent<C>();
            out = Handle<C>(c);
            return c != nullptr;
        });
    }
    static void Remap(Handle<C>& h, const RemapTable& table)
    {
        if (C* c = h.Get())
            if (auto it = table.find(dynamic_cast<const void*>(c)); it != table.end())
                h = Handle<C>(dynamic_cast<C*>(static_cast<Component*>(it->second)));
    }
};

// An action: a list of {"target": object path, "method": name}; the method is called on the
// first component of the target object whose kind registered a method of that name.
template <> struct FieldCodec<Action> {
    static void Read(const nlohmann::json& j, Action& out, TemplateReader& reader);
    static void Remap(Action& action, const RemapTable& table);
};

template <class T>
template <class Owner, class V>
ComponentRegistry::Builder<T>& ComponentRegistry::Builder<T>::Field(std::string name, V Owner::*member)
{
    static_assert(std::is_base_of_v<Owner, T>);
    if (!type_)
        return *this;
    FieldInfo field;
    field.name = std::move(name);
    field.read = [member](Component& c, const nlohmann::json& j, TemplateReader& reader) {
        FieldCodec<V>::Read(j, static_cast<T&>(c).*member, reader);
    };
    field.remap
        = [member](Component& c, const RemapTable& table) { FieldCodec<V>::Remap(static_cast<T&>(c).*member, table); };
    type_->fields.push_back(std::move(field));
    return *this;
}

template <class T>
template <class Owner>
ComponentRegistry::Builder<T>& ComponentRegistry::Builder<T>::Method(std::string name, void (Owner::*method)())
{
    static_assert(std::is_base_of_v<Owner, T>);
    if (!type_)
        return *this;
    type_->methods.push_back({ std::move(name), [method](Component& c) { (static_cast<T&>(c).*method)(); } });
    return *this;
}

template <class T> template <class Base> ComponentRegistry::Builder<T>& ComponentRegistry::Builder<T>::Inherit()
{
    static_assert(std::is_base_of_v<Base, T>);
    const ComponentType* base = ComponentRegistry::Find(typeid(Base));
    if (!type_ || !base)
        return *this;
    type_->fields.insert(type_->fields.end(), base->fields.begin(), base->fields.end());
    type_->methods.insert(type_->methods.end(), base->methods.begin(), base->methods.end());
    return *this;
}

} // namespace norvash
