#pragma once

namespace norvash {

class Canvas;
class Component;
class Material;
class OutPacket;
class WorldCamera;

// What world objects and the world camera need from the client's controller: the controller
// implements it (core's Main) and sets current while it lives, so the world depends on nothing
// above it. Without a controller (current null) objects fall back to the engine's materials,
// run their loads themselves and place no label.
class WorldController {
public:
    // The scene's materials for world sprites; a null one means the engine's own.
    struct Materials {
        // The material of a shown object, and the one a pick accepts.
        const Material* normal = nullptr;
        // The fading materials of an object low on the screen, for bilinear and point sheets.
        const Material* hideBig = nullptr;
        const Material* hideSmall = nullptr;
    };

    // The running client's controller, or null.
    static inline WorldController* current = nullptr;

    virtual ~WorldController() = default;

    virtual Materials WorldMaterials() const = 0;
    // The world camera of the scene, or null.
    virtual WorldCamera* GetWorldCamera() const = 0;
    // The canvas the objects' label panels go under, or null.
    virtual Canvas* UiCanvas() const = 0;
    // The component that owns routines that must run on after the object that started them is
    // gone (asset loads).
    virtual Component& RoutineOwner() = 0;
    // Sends a packet to the game server; without a link it is dropped.
    virtual void SendToServer(OutPacket packet) = 0;
};

} // namespace norvash
