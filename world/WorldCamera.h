#pragma once

#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

#include <cstdint>

namespace norvash {

class InPacket;
class Material;
class WorldObject;

// The view onto the world, on the scene object that carries the main camera. It takes the
// position the server sends (setCamera) or drifts in a slow spiral, lets the user drag the
// world and reports the camera's position, picks the world object whose visible pixel lies
// under the pointer at a press, and reports clicks and long presses with the selected object.
//
// The pointer's state lives in dragTime: 0 while idle, above 0 while a press is followed. A
// press outside the UI picks and starts following; each held frame pans the camera (reported
// at most every 0.25 s of the game clock) until, after a second without a drag, the press is
// reported as a long click and following stops; a release reports a short click, or the camera
// position when the pointer was dragged or nothing was followed.
class WorldCamera : public Component {
public:
    // The camera's z in the world.
    static constexpr float DIST = -10;
    // The selection's alpha while the pointer that picked it is held.
    static constexpr float kHighlightAlpha = 0.75f;
    // The id a click reports when there is no selection.
    static constexpr uint32_t kNoObject = 4294967295u;

    Vec3 pressPosition;
    float dragTime = 0;
    float dragMagnitude = 0;
    float animTime = 0;
    Handle<WorldObject> selection;
    double lastSend = 0;

    void Set(InPacket& packet);
    // The selection, or null when there is none or it is gone.
    WorldObject* GetSelection() const;
    void Click(bool isLong);
    void Move();
    bool IsDrag() const;
    static bool IsPointerOverUIObject();
    // The point where the main camera's ray through a screen position (pixels, y up) meets the
    // plane z = 0.
    static Vec3 Calc(Vec2 position);
    // The world object whose opaque texel lies under the world point, by the greatest sorting
    // order among the active sprite renderers drawn with the pickable material; null for none.
    static WorldObject* Pick(Vec3 point, const Material* pickable);

    void Awake() override;
    void Update() override;

private:
    void Press();
    void Hold();
    void Release();
    void Highlight(WorldObject& object);
    // Gives the highlighted object back the alpha it had before the highlight.
    void EndHighlight();
    void PlaceCamera(float x, float y);

    // The object the current press highlighted, and the alphas of its renderer and its overlay
    // before that: a release restores them rather than forcing 1, which would undo an alpha the
    // server set.
    Handle<WorldObject> highlighted;
    float alphaBefore = 1;
    float overlayAlphaBefore = 1;
};

} // namespace norvash
