#pragma once

#include "engine/core/Vec2.h"
#include "engine/loop/FramePlatform.h"
#include "engine/scene/Handle.h"
#include "engine/ui/PointerEvent.h"

#include <vector>

namespace norvash {

class Component;
class Graphic;
class SceneObject;

// Turns the frame's pointer, wheel and focus into UI events. It runs once per frame after the
// platform's events and before the per-frame hooks (a frame service that the first canvas
// installs), so components see this frame's clicks in their Update.
class EventSystem {
public:
    struct Hit {
        Graphic* graphic;
        SceneObject* object;
    };
    // The raycast targets under a screen point (pixels, y upward), topmost first: active,
    // enabled graphics with raycastTarget set, inside every mask above them, on every canvas
    // (higher sortOrder first).
    static std::vector<Hit> RaycastAll(Vec2 screen);
    static SceneObject* Raycast(Vec2 screen);
    // As RaycastAll, into a vector the caller keeps (no allocation in the steady state).
    static void RaycastInto(Vec2 screen, std::vector<Hit>& hits);
    // Whether the pointer was over a raycast target in this frame's processing.
    static bool IsPointerOverUi() { return static_cast<bool>(hovered_); }
    // Whether the pointer can rest over things: it has moved with nothing held, as a mouse does.
    // A touch moves the pointer only while a finger is down, and leaves it where it lifted.
    static bool PointerHovers() { return hovers_; }

    // Keyboard focus: the selected component (null when none).
    static Component* Selected() { return selected_.Get(); }
    static void SetSelected(Component* component);

    // Pixels the pointer must move before a press becomes a drag.
    static constexpr float kDragThreshold = 10;

    // One frame of processing; the installed frame service calls it.
    static void Process();
    // Installs the frame service (idempotent).
    static void Install();
    // Back to no press, hover or selection (tests, scene reloads).
    static void Reset();

private:
    class Service : public FrameService {
    public:
        void OnFrameStart() override { EventSystem::Process(); }
    };
    static void UpdateHover(SceneObject* target, const PointerEvent& event);
    // Each enabled pointer handler on the object of the press, in component order.
    template <class Call> static void DeliverToPress(const Call& call);

    static inline Service service_;
    static inline bool installed_ = false;
    static inline Handle<SceneObject> hovered_;
    static inline std::vector<Handle<SceneObject>> hoverChain_;
    static inline std::vector<Handle<SceneObject>> chainScratch_;
    static inline std::vector<Hit> hits_;
    // The object whose pointer handlers the press went to.
    static inline Handle<SceneObject> pressObject_;
    static inline Handle<Component> dragHandler_;
    static inline bool pressing_ = false;
    static inline bool dragging_ = false;
    static inline bool eligibleForClick_ = false;
    static inline bool hovers_ = false;
    static inline bool positionKnown_ = false;
    static inline Vec2 pressPosition_;
    static inline Vec2 lastPosition_;
    static inline Handle<Component> selected_;
};

} // namespace norvash
