#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/RemapTable.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace norvash {

class SceneObject;
class TemplateReader;

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const nlohmann::json&, TemplateReader&)> read;
    std::function<void(Component&, const RemapTable&)> remap;
};

struct MethodInfo {
    std::string name;
    std::function<void(Component&)> call;
};

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    const FieldInfo* FindField(std::string_view field) const;
    const MethodInfo* FindMethod(std::string_view method) const;
};

// The component kinds that templates may name and that Scene::Instantiate can copy. Each kind
// registers its type name, its fields (by member pointer; how a field reads from JSON and is
// remapped on a copy comes from FieldCodec<T>) and the methods that template actions may call.
// Registration is explicit (each layer has a Register...Components() function) so that no
// static initialiser is lost by the linker; registering a kind twice keeps the first.
class ComponentRegistry {
public:
    template <class T> class Builder {
    public:
        explicit Builder(ComponentType* type)
            : type_(type)
        { }
        template <class Owner, class V> Builder& Field(std::string name, V Owner::*member);
        template <class Owner> Builder& Method(std::string name, void (Owner::*method)());
        // Takes over the fields and methods registered for a base kind.
        template <class Base> Builder& Inherit();

    private:
        ComponentType* type_;
    };

    template <class T> static Builder<T> Register(std::string name)
    {
        static_assert(std::is_base_of_v<Component, T>);
        auto [type, fresh] = Add(std::move(name), typeid(T));
        if (!fresh)
            return Builder<T>(nullptr);
        type->create = [] { return std::make_unique<T>(); };
        type->clone = [](const Component& c) -> std::unique_ptr<Component> {
            return std::make_unique<T>(static_cast<const T&>(c));
        };
        return Builder<T>(type);
    }

    static const ComponentType* Find(std::string_view name);
    static const ComponentType* Find(const std::type_info& type);

private:
    static std::pair<ComponentType*, bool> Add(std::string name, const std::type_info& type);
};

} // namespace norvash
