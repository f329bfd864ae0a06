#pragma once

#include "assets/Asset.h"
#include "assets/SpritePlayerRenderer.h"
#include "engine/core/Color.h"
#include "engine/loop/Routine.h"
#include "engine/scene/Handle.h"
#include "net/ValueMap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace norvash {

class AudioSource;
class InPacket;
class SceneObject;
struct Transform;

// One object of the world: a sprite player on a top-level scene object of its own, created,
// changed and removed by the server's setObject messages through Set. The server describes it
// with visual keys (SetVisual), which are stored in visualData and applied at once; the keys
// that need the sprite sheet are applied again whenever a new sheet arrives. Each frame the
// object moves along its current motion, scales by its depth, keeps a tiled ground under the
// camera and animates; after the frame it places its label panel above itself and fades while
// it stands low on the screen.
//
// Errors of a message (a value of the wrong kind, a key the visual data lacks) are exceptions:
// they end the message, and what it applied before stays applied.
class WorldObject : public SpritePlayerRenderer {
public:
    // Every live world object, by the server's id.
    static inline std::unordered_map<uint32_t, WorldObject*> objects;
    // Loudness of object sounds in percent; 0 switches new object sounds off.
    static inline int32_t volume = 100;

    uint32_t id = 0;
    std::optional<ValueMap> visualData;
    // The current motion, in the object's local coordinates: from (x1, y1) to (x2, y2) over
    // length seconds, of which time have passed; length 0 means no motion runs.
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    float time = 0;
    float length = 0;
    // The label panel under the UI canvas, made from "ObjectText" on first need.
    Handle<SceneObject> panel;
    Handle<SpritePlayerRenderer> overlay;
    // False while the object is faded for standing low on the screen.
    bool show = true;

    // Applies one setObject message: creates the object on its first mention, hands it the
    // message's pairs in order, or removes it (and every world object attached under it).
    static void Set(InPacket& packet);
    // Empties the registry; the objects themselves go with their scene.
    static void Clear();

    void SetVisual(const std::string& key, const Value& value);
    void ProcessNextVisualRecursive(const std::string& key, const Value& value);
    // Applies the value stored under key at the top level of the visual data again, if any.
    void ProcessVisualKey(const std::string& key);
    // A load routine for one of the kinds "view", "icon" and "sound"; start it on the main
    // controller so that it runs on if this object goes.
    Routine Load(std::string type, std::optional<std::string> name);
    // "Hide" and the stored "angle", or "Hide" when there is none.
    std::string HideAnimationName() const;
    // The renderer's colour, alpha included; the overlay keeps its own.
    void SetColor(Color color);
    // The object and its overlay.
    void SetAlpha(float value) override;

    // The first active element of the label panel of kind T (UIText, UIImage, ProgressBar),
    // making the panel first; null when the template holds none.
    template <class T> T* GetObjectText();

    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // The visual data's top-level value of a key, or null.
    const Value* Stored(const std::string& key) const;

private:
    static Routine LoadRoutine(Handle<WorldObject> object, std::string type, std::optional<std::string> name);
    void ApplyKey(const std::string& name, const Value& value);
    void SelectAnimation(bool isAngle, const Value& value);
    void SetLife(const Value& value);
    SceneObject& NeedPanel();
    void ApplyIcon(const std::string& name, std::string_view frame, const Asset& asset);
    void ApplySound(const Asset& asset);
    void PlaceLabel();
    void FadeTest();
    bool IsSelected() const;
    // The object's own audio source, or its overlay's; never one of an attached world object.
    AudioSource* FindAudioSource() const;
};

} // namespace norvash
