#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace norvash {

class SceneObject;

// A template that cannot be built: the message names the file and the place inside it as a
// JSON pointer ("Flat/Button.json: /children/0/components/1/valueNode: no object at 'Label'").
class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds a prototype subtree (outside the scene) from a template's JSON:
//
//   { "name": "Button", "active": true,
//     "rect": { "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
//               "position": [0, 0], "size": [300, 120] },
//     "transform": { "position": [0, 0, 0], "rotation": 0, "scale": [1, 1, 1] },
//     "components": [ { "type": "UIImage", "color": "#ffffff" }, ... ],
//     "children": [ { ... } ] }
//
// Every key is optional but none other is allowed; a component's keys other than "type" are
// fields of its registered kind. References between objects of the template are resolved once
// the whole tree is built. Any fault throws one TemplateError and leaves nothing behind.
class TemplateReader {
public:
    static std::unique_ptr<SceneObject> Read(std::string_view text, const std::string& file);

    [[noreturn]] void Fail(const std::string& what) const;
    // Resolves path relative to the object being read once the tree is complete; bind returns
    // false when the target object lacks what the field needs.
    void Defer(std::string path, std::function<bool(SceneObject&)> bind);

private:
    struct Deferred {
        SceneObject* from;
        std::string path;
        std::string place;
        std::function<bool(SceneObject&)> bind;
    };
    explicit TemplateReader(std::string file)
        : file_(std::move(file))
    { }
    std::unique_ptr<SceneObject> ReadObject(const nlohmann::json& j);
    void ReadRect(const nlohmann::json& j, SceneObject& object);
    void ReadTransform(const nlohmann::json& j, SceneObject& object);
    void ReadComponent(const nlohmann::json& j, SceneObject& object);
    std::string Place() const;

    std::string file_;
    std::vector<std::string> place_;
    SceneObject* current_ = nullptr;
    std::vector<Deferred> deferred_;
};

} // namespace norvash
