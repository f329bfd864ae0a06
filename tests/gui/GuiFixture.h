#pragma once

#include "core/Main.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "gui/GUINode.h"
#include "net/ValueMap.h"
#include "tests/core/ClientFixture.h"

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace norvash::test {

// The client connected to a scripted game server, with the real text backend: tests send gui
// messages, press the drawn widgets with scripted pointer and key events, and read back the gui
// reports that reach the server.
class GuiFixture : public ClientFixture {
public:
    struct Report {
        std::string path;
        Value value;
        bool operator==(const Report&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Report& r)
        {
            return out << r.path << "=" << r.value.ToString();
        }
    };

protected:
    void SetUp() override;
    void TearDown() override;

    // Sends one gui message (with an index and a value, or a path alone) and runs a frame.
    void Send(const std::string& path, const Value& value, int16_t index = -1);
    void SendPath(const std::string& path);
    // Queues messages that arrive together and are handled in one frame.
    void Queue(const std::string& path, const Value& value, int16_t index = -1);
    void Flush() { RunFrames(1); }

    // The node object at a key path, through the content objects, or null.
    SceneObject* Find(const std::string& path) const;
    template <class T> T* FindNode(const std::string& path) const
    {
        SceneObject* o = Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    SceneObject& CanvasObject() const;

    // The gui reports the server has received after running frames (at least one flush).
    std::vector<Report> Reports(int frames = 12);
    // Whether the last message ended the link: its error was logged and the client quit.
    bool LinkLost();

    // One frame whose input is the events that queue puts on the test platform.
    void Frame(const std::function<void()>& queue = {});
    // Pointer at the centre of an object, as the canvas lays it out; down and up a frame apart.
    Vec2 CentreOf(const SceneObject& object);
    void Press(const SceneObject& object);
    void Release(const SceneObject& object);
    void Click(const SceneObject& object);
    void Type(const std::string& text);
    void Key(KeyCode key);

    static ValueMap Map(std::initializer_list<ValueMap::Entry> entries) { return ValueMap(entries); }
};

} // namespace norvash::test
