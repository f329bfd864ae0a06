#pragma once

#include "net/ValueMap.h"

#include <string>

namespace norvash {

class Canvas;
class Component;
class OutPacket;
class SceneObject;

// Whether a value may be written to the log (a typed password may not).
enum class LogValue { Shown, Hidden };

// What the nodes of the GUI tree need from the client's controller: the controller implements
// it (core's Main) and sets current while it lives, so the GUI depends on nothing above it.
// Nodes reach it only through current, and do without it when there is none (a tree built
// outside a running client).
class GuiController {
public:
    // The running client's controller, or null.
    static inline GuiController* current = nullptr;

    virtual ~GuiController() = default;

    // Records a GUI change for the next report to the server: the node id plus its event
    // suffix, and the value (absent for a click). A hidden value is logged as "<hidden>".
    virtual void ChangeGUI(const std::string& id, Value value, LogValue logValue = LogValue::Shown) = 0;
    // The component that owns routines that must run on after the node that started them is
    // gone (picture downloads, which fill the cache for the next node that asks).
    virtual Component& RoutineOwner() = 0;
    // Asks for a layout rebuild of this object's rectangle after the frame.
    virtual void AddUIRebuild(SceneObject& rect) = 0;
    // The canvas whose object carries the root node, or null.
    virtual Canvas* UiCanvas() const = 0;
    // Sends a packet to the game server; without a link it is dropped.
    virtual void SendToServer(OutPacket packet) = 0;
};

} // namespace norvash
