/*
 * Turns the server's key and value messages into visible and audible world objects, and keeps
 * their motion, labels and fading current each frame. Set finds or makes the object for an id, and
 * SetVisual stores a pair before ApplyKey acts on it, so handlers can read related keys and a
 * sheet that arrives later can replay them. Views, icons and sounds load in coroutines that look
 * the object up again before applying the result. Update then moves and scales the object, and
 * LateUpdate places its label and tests fading against a camera view shared within the frame.
 */
#include "world/WorldObject.h"

#include "assets/AssetName.h"
#include "assets/Loader.h"
#include "assets/SpriteData.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/loop/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Projection.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "gui/ProgressBar.h"
#include "net/InPacket.h"
#include "world/WorldCamera.h"
#include "world/WorldController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace norvash {

namespace {

// The keys that depend on the sheet, applied again in this order when a new sheet arrives.
constexpr const char* kSheetKeys[]
    = { "overlay", "i", "anim", "flip", "color", "textcolor", "tiled", "parent", "vcolor" };

// A sorting order holds 16 signed bits; the pick and the fading test treat its ends as limits.
int SortingOrder(int64_t value)
{
    // Takes 64 bits so that an order plus an overlay offset cannot overflow before the clamp. For
    // example 32000 + 1000 becomes 32767, an order that the pick and the fading test both pass
    // over.
    return static_cast<int>(std::clamp<int64_t>(value, -32768, 32767));
}

// The whole text must be one number: "12" passes, while "12a", "+5" and "" fail. A failed call may
// still have written out ("12a" stores 12), so callers use it only when the result is true.
bool ParseDecimal(std::string_view text, int& out)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

std::string AssetText(const Asset& asset)
{
    if (auto texture = asset.GetTexture())
        return "Texture " + std::to_string(texture->Width()) + "x" + std::to_string(texture->Height());
    if (auto sheet = asset.GetSpriteData())
        return "SpriteData " + std::to_string(sheet->sprites.size());
    if (asset.GetAudioClip())
        return "AudioClip";
    return "";
}

WorldController::Materials SceneMaterials()
{
    return WorldController::current ? WorldController::current->WorldMaterials() : WorldController::Materials {};
}

const Material* DefaultMaterial()
{
    const Material* m = SceneMaterials().normal;
    return m ? m : Material::Default();
}

// The scene's material wins when the controller has one; the engine's own stands in per filter
// kind, so the result follows how the sheet's texture is sampled.
const Material* FadeMaterial(const Texture& texture)
{
    const bool bilinear = texture.Filter() == FilterMode::Bilinear;
    const WorldController::Materials scene = SceneMaterials();
    if (const Material* m = bilinear ? scene.hideBig : scene.hideSmall)
        return m;
    return bilinear ? Material::FadeBilinear() : Material::FadePoint();
}

// The main camera's projection, worked out once per frame for every object's after-frame work
// (the camera does not move after the frame's updates).
struct FrameView {
    long frame = -1;
    const Camera* camera = nullptr;
    Projection projection;
    float focal = 0;
};

// Returns a pointer to one static view that a later call may overwrite, so it is for use at once
// and not for keeping. Null means there is no main camera, and callers then skip their work for
// the frame.
const FrameView* View()
{
    static FrameView view;
    Camera* camera = Camera::Main();
    if (!camera)
        return nullptr;
    // The camera is compared as well as the frame, so a change of main camera within a frame is
    // noticed. It also forces the first call to fill the view, whose camera starts as null.
    if (view.frame != Time::FrameCount() || view.camera != camera) {
        view.frame = Time::FrameCount();
        view.camera = camera;
        view.projection = camera->GetProjection();
        view.focal = view.projection.Focal();
    }
    return &view;
}

[[noreturn]] void Fail(const std::string& text)
{
    throw std::runtime_error(text);
}

} // namespace

// Registry and messages

void WorldObject::Set(InPacket& packet)
{
    const uint32_t objectId = packet.GetReader().ReadUInt32();
    auto it = objects.find(objectId);
    // A message that ends right after the id is a removal; anything more is a run of key and value
    // pairs.
    if (packet.Available() == 0) {
        Log::Info("Remove object " + std::to_string(objectId));
        if (it == objects.end())
            return;
        SceneObject& object = it->second->Object();
        // Objects attached under this one go with it, so no later message may reach them.
        std::vector<WorldObject*> removed;
        object.GetComponentsInChildren(removed);
        // An entry is erased only if it still points at this very object, so an id that has since
        // been given to another object keeps its new entry.
        for (WorldObject* w : removed)
            if (auto found = objects.find(w->id); found != objects.end() && found->second == w)
                objects.erase(found);
        object.SetName("ToDestroy");
        object.Destroy();
        return;
    }
    WorldObject* target;
    if (it == objects.end()) {
        SceneObject& object = Scene::CreateObject({});
        target = &object.AddComponent<WorldObject>();
        // Registered before its pairs are applied. If a pair throws, the object stays in the
        // registry with the earlier pairs in effect, and the rest of the message is not read.
        objects[objectId] = target;
        object.SetName("obj" + std::to_string(objectId));
        target->id = objectId;
        Log::Info("Add object " + std::to_string(objectId));
    } else {
        target = it->second;
    }
    // Applying a pair may start load routines and move objects, but never frees one before the
    // end of the frame, so the target stays valid through the message.
    while (packet.Available() > 0) {
        std::string key = packet.readString();
        Value value = packet.readValue();
        target->SetVisual(key, value);
    }
}

// Only forgets the objects and destroys none of them. OnDestroy copes with an entry that is
// already gone.
void WorldObject::Clear()
{
    objects.clear();
}

void WorldObject::OnDestroy()
{
    // The panel hangs under the UI canvas and not under this object, so it has to be destroyed
    // explicitly.
    if (SceneObject* label = panel.Get())
        label->Destroy();
    // After a removal message the entry is already gone, and the same id may have been taken by a
    // new object before this one is freed; comparing the pointer leaves that newer entry alone.
    if (auto it = objects.find(id); it != objects.end() && it->second == this)
        objects.erase(it);
}

// Visual keys

const Value* WorldObject::Stored(const std::string& key) const
{
    return visualData ? visualData->Find(key) : nullptr;
}

// Stores first and applies second, because handlers such as anim and i look up other keys in the
// stored data. The empty key addresses the whole data: null drops it, a map replaces it, and
// anything else throws before a change is made. Dropping the data does not undo what earlier keys
// did to the object, since no handler answers to an empty name.
void WorldObject::SetVisual(const std::string& key, const Value& value)
{
    if (!key.empty()) {
        if (!visualData)
            visualData.emplace();
        visualData->Set(key, value);
    } else if (value.IsNull()) {
        visualData.reset();
    } else if (const ValueMap* map = value.TryAs<ValueMap>()) {
        visualData = *map;
    } else {
        Fail("The empty key of object " + std::to_string(id) + " takes a map, not " + Value::KindName(value.Kind()));
    }
    ProcessNextVisualRecursive(key, value);
}

// Walks nested maps down to single values. An entry is applied under its own key without the names
// of the maps around it, and only the part after the last dot counts, so "a.b.x" is handled as
// "x".
void WorldObject::ProcessNextVisualRecursive(const std::string& key, const Value& value)
{
    if (Log::IsEnabled())
        Log::Info("ProcessNextVisualRecursive " + std::to_string(id) + " " + key + " " + value.ToString());
    if (const ValueMap* map = value.TryAs<ValueMap>()) {
        for (const auto& entry : *map)
            ProcessNextVisualRecursive(entry.key, entry.value);
        return;
    }
    size_t dot = key.rfind('.');
    ApplyKey(dot == std::string::npos ? key : key.substr(dot + 1), value);
}

// Applies a stored key again, for state that could not take effect when it arrived; a key that was
// never stored does nothing.
void WorldObject::ProcessVisualKey(const std::string& key)
{
    const Value* stored = Stored(key);
    if (!stored)
        return;
    // A copy: applying a key may replace what the visual data holds.
    Value value = *stored;
    ProcessNextVisualRecursive(key, value);
}

// Gives one value its effect. Names without a branch are ignored here but remain in the stored
// data. Handlers that need a sheet return quietly without one and rely on LoadRoutine replaying
// kSheetKeys once it arrives.
void WorldObject::ApplyKey(const std::string& name, const Value& value)
{
    Transform& t = Object().transform;
    // At volume 0 a sound is not even loaded; it matches no branch below.
    if (name == "view" || name == "icon" || (name == "sound" && volume != 0)) {
        std::optional<std::string> asset;
        if (!value.IsNull())
            asset = value.As<std::string>();
        Routine routine = Load(name, std::move(asset));
        if (WorldController::current)
            WorldController::current->RoutineOwner().StartRoutine(std::move(routine));
        else
            StartRoutine(std::move(routine));
    } else if (name == "x") {
        const float v = value.As<float>();
        // Both ends take the new value, so the interpolation in Update holds the object there
        // instead of pulling it back to an old target. The clock and length are shared by both
        // axes, so this also restarts any motion in y, with a length of one second.
        x1 = x2 = v;
        t.localPosition.x = v;
        time = 0;
        length = 1;
    } else if (name == "y") {
        const float v = value.As<float>();
        y1 = y2 = v;
        t.localPosition.y = v;
        time = 0;
        length = 1;
    } else if (name == "z") {
        // The sign is turned: a sent 5 is stored as -5, which lies nearer to the camera at z -10.
        t.localPosition.z = -value.As<float>();
    } else if (name == "i") {
        const int32_t order = value.As<int32_t>();
        SetOrder(SortingOrder(order));
        if (SpritePlayerRenderer* over = overlay.Get()) {
            const Value* offset = Stored("overlay");
            if (!offset)
                Fail("Object " + std::to_string(id) + " has an overlay but no overlay order");
            over->SetOrder(SortingOrder(int64_t(order) + offset->As<int32_t>()));
        }
    } else if (name == "anim" || name == "angle") {
        SelectAnimation(name == "angle", value);
    } else if (name == "vcolor") {
        if (auto color = Color::ParseHtml(value.ToString()))
            SetColor(*color);
    } else if (name == "speed") {
        SetSpeed(value.As<float>());
    } else if (name == "flip") {
        // A sheet without front poses shows its direction through the angle in the animation name,
        // so flip applies only to sheets that have them, or while no sheet is there yet.
        if (data && !data->hasFront)
            return;
        // Only the integer 1 flips; any other number or kind of value turns the flip off.
        const bool flip = value.Is<int32_t>() && value.As<int32_t>() == 1;
        FlipX(flip);
        if (SpritePlayerRenderer* over = overlay.Get())
            over->FlipX(flip);
    } else if (name == "tiled") {
        SpriteRenderer* target = renderer.Get();
        if (!target || !data)
            return;
        target->drawMode = SpriteDrawMode::Tiled;
        // The drawn area is a hundred first-frame sprites each way: bounds of 2 by 1 give a size
        // of 200 by 100. Update shifts it by whole tiles to follow the camera.
        const RectF bounds = data->GetSprite(0).WorldBounds();
        target->size = { 100 * bounds.width, 100 * bounds.height };
    } else if (name == "overlay") {
        if (!data)
            return;
        if (SpritePlayerRenderer* over = overlay.Get()) {
            // A new sheet goes to the overlay the object already has.
            over->SetSpriteData(data);
            return;
        }
        // The new overlay gets its sorting order from the i key, which adds the stored overlay
        // value to the object's own order; this is why overlay comes before i in kSheetKeys.
        SceneObject& child = Object().AddChild("Overlay");
        auto& player = child.AddComponent<SpritePlayerRenderer>();
        player.SetSpriteData(data);
        overlay = Handle<SpritePlayerRenderer>(&player);
    } else if (name == "parent") {
        const int32_t parentId = value.As<int32_t>();
        if (parentId == -1) {
            Object().SetParent(nullptr, Keep::WorldPosition);
            return;
        }
        // An unknown parent id is passed over, but the value stays stored and is tried again when
        // a sheet is applied.
        auto it = objects.find(static_cast<uint32_t>(parentId));
        if (it == objects.end())
            return;
        SceneObject& parent = it->second->Object();
        // An object cannot hang under itself or under one of the objects attached to it.
        if (&parent == &Object() || Object().IsAncestorOf(parent)) {
            Log::Error("Object " + std::to_string(id) + " cannot be attached under " + std::to_string(parentId));
            return;
        }
        Object().SetParent(&parent, Keep::WorldPosition);
    } else if (name == "mx") {
        // Records only where the motion starts and ends; mt supplies its duration and restarts the
        // clock. From x 2 with mx 10 and mt 4, the object is at 4 after one second. An mt of 0
        // moves nothing, since Update takes length 0 as no motion.
        x1 = t.localPosition.x;
        x2 = value.As<float>();
    } else if (name == "my") {
        y1 = t.localPosition.y;
        y2 = value.As<float>();
    } else if (name == "mt") {
        length = value.As<float>();
        time = 0;
    } else if (name == "text") {
        UIText* text = GetObjectText<UIText>();
        if (!text)
            Fail("The label of object " + std::to_string(id) + " has no text");
        text->text = value.ToString();
    } else if (name == "life") {
        SetLife(value);
    } else if (name == "pitch") {
        const float pitch = value.As<float>();
        if (AudioSource* source = FindAudioSource())
            source->pitch = pitch;
    } else if (name == "soundpos") {
        const float position = value.As<float>();
        AudioSource* source = FindAudioSource();
        if (!source)
            return;
        // Positions at or past the end of the clip stop the sound instead of starting it. With no
        // source yet the value just stays stored, and ApplySound replays it once there is a clip.
        if (!source->Clip())
            Fail("The sound of object " + std::to_string(id) + " has no clip");
        if (position < source->Clip()->LengthSeconds())
            source->PlayFrom(position);
        else
            source->Stop();
    } else if (name == "color" || name == "textcolor") {
        UIText* text = GetObjectText<UIText>();
        if (!text)
            return;
        if (auto color = Color::ParseHtml(value.ToString()))
            text->color = *color;
    }
}

// Chooses the pose for the object and its overlay by one of two naming schemes. A sheet with front
// poses uses the anim text as it is and ignores angle; other sheets join anim and angle. A name
// the sheet lacks leaves the current pose running.
void WorldObject::SelectAnimation(bool isAngle, const Value& value)
{
    if (!data)
        return;
    // While the object is faded and its sheet has a hide animation, a new pose is only stored;
    // FadeTest applies it when the object is shown again.
    if (!show && data->HasAnimation(HideAnimationName()))
        return;
    SpritePlayerRenderer* over = overlay.Get();
    if (data->hasFront) {
        if (isAngle)
            return;
        const std::string& name = value.As<std::string>();
        if (!data->HasAnimation(name))
            return;
        Play(name);
        if (over) {
            std::string overName = name + "Over";
            if (data->HasAnimation(overName))
                over->Play(overName);
        }
        return;
    }
    // Either key leads here, so both are read from the stored data and not from the value passed
    // in. Once a sheet without front poses is set, a lone anim or angle throws.
    const Value* anim = Stored("anim");
    const Value* angle = Stored("angle");
    if (!anim || !angle)
        Fail("Object " + std::to_string(id) + " needs both anim and angle for its sheet");
    std::string base = anim->As<std::string>();
    const int32_t facing = angle->As<int32_t>();
    // Facing words are cut out because the angle replaces them: "WalkFront" with angle 90 becomes
    // "Walk90", and its overlay pose "WalkOver90".
    for (std::string_view word : { std::string_view("Front"), std::string_view("Back") })
        for (size_t at = base.find(word); at != std::string::npos; at = base.find(word, at))
            base.erase(at, word.size());
    const std::string facingText = std::to_string(facing);
    if (Log::IsEnabled())
        Log::Info(std::to_string(id) + " " + base + " " + facingText);
    const std::string name = base + facingText;
    if (!data->HasAnimation(name))
        return;
    Play(name);
    if (over) {
        const std::string overName = base + "Over" + facingText;
        const bool has = data->HasAnimation(overName);
        // An overlay without a matching pose is hidden, so it does not keep showing one for
        // another direction.
        over->Object().SetActive(has);
        if (has)
            over->Play(overName);
    }
}

// Expects a number, a space and a word: "60 Wolf" sets the bar to 60 and the label to "Wolf". Null
// hides the bar's images and empties the label but keeps the panel.
void WorldObject::SetLife(const Value& value)
{
    ProgressBar* bar = GetObjectText<ProgressBar>();
    if (!bar)
        Fail("The label of object " + std::to_string(id) + " has no bar");
    auto images = [bar](bool on) {
        for (const Handle<SceneObject>* node : { &bar->contentNode, &bar->valueNode })
            if (SceneObject* o = node->Get())
                if (UIImage* image = o->GetComponent<UIImage>())
                    image->enabled = on;
    };
    UIText* label = bar->Object().GetComponentInChildren<UIText>(Inactive::Skip);
    if (value.IsNull()) {
        images(false);
        if (label)
            label->text.clear();
        return;
    }
    images(true);
    const std::string& text = value.As<std::string>();
    std::vector<std::string_view> pieces;
    // Splits at each single space, so two in a row give an empty piece. Even an empty text yields
    // one piece, which makes pieces[0] valid below.
    for (size_t start = 0;;) {
        size_t space = text.find(' ', start);
        pieces.push_back(std::string_view(text).substr(start, space - start));
        if (space == std::string::npos)
            break;
        start = space + 1;
    }
    int percent = 0;
    if (!ParseDecimal(pieces[0], percent))
        Fail("The life of object " + std::to_string(id) + " does not start with a number: " + text);
    static const std::vector<std::string> kValueKey { "value" };
    bar->Set(kValueKey, 0, -1, Value(static_cast<int32_t>(percent)));
    if (pieces.size() < 2)
        Fail("The life of object " + std::to_string(id) + " has no word: " + text);
    if (label)
        label->text = std::string(pieces[1]);
}

// Gives "Hide90" for a stored angle of 90 and plain "Hide" when there is none.
std::string WorldObject::HideAnimationName() const
{
    const Value* angle = Stored("angle");
    return angle ? "Hide" + angle->ToString() : "Hide";
}

void WorldObject::SetColor(Color color)
{
    if (SpriteRenderer* target = renderer.Get())
        target->color = color;
}

void WorldObject::SetAlpha(float value)
{
    SpritePlayerRenderer::SetAlpha(value);
    if (SpritePlayerRenderer* over = overlay.Get())
        over->SetAlpha(value);
}

// The object's own source is preferred to its overlay's. Null means neither has one, and
// ApplySound then adds a source to the object.
AudioSource* WorldObject::FindAudioSource() const
{
    if (AudioSource* source = Object().GetComponent<AudioSource>())
        return source;
    if (SpritePlayerRenderer* over = overlay.Get())
        return over->Object().GetComponent<AudioSource>();
    return nullptr;
}

// The label panel

SceneObject& WorldObject::NeedPanel()
{
    if (SceneObject* existing = panel.Get())
        return *existing;
    const SceneObject* prototype = Resources::LoadTemplate("ObjectText");
    if (!prototype)
        Fail("No template ObjectText");
    Canvas* canvas = WorldController::current ? WorldController::current->UiCanvas() : nullptr;
    if (!canvas)
        Fail("No canvas for the label of object " + std::to_string(id));
    SceneObject& copy = Scene::Instantiate(*prototype, &canvas->Object());
    copy.SetSiblingIndex(0);
    panel = Handle<SceneObject>(&copy);
    return copy;
}

template <class T> T* WorldObject::GetObjectText()
{
    return NeedPanel().GetComponentInChildren<T>(Inactive::Skip);
}

// The template's body is visible only in this source file, so other files can link just to the
// types instantiated here; a further type needs its own line.
template UIText* WorldObject::GetObjectText<UIText>();
template UIImage* WorldObject::GetObjectText<UIImage>();
template ProgressBar* WorldObject::GetObjectText<ProgressBar>();

// Load routines

Routine WorldObject::Load(std::string type, std::optional<std::string> name)
{
    // The coroutine gets a handle and its own copies of the strings, because the object and the
    // caller's values may be gone by the time the load finishes.
    return LoadRoutine(Handle<WorldObject>(this), std::move(type), std::move(name));
}

Routine WorldObject::LoadRoutine(Handle<WorldObject> handle, std::string type, std::optional<std::string> name)
{
    Asset asset;
    AssetName parts;
    if (name) {
        parts = AssetName::Split(*name);
        std::string assetName(parts.asset);
        co_await Loader::Load(assetName);
        asset = Loader::Get(assetName);
    }
    // The wait may have spanned many frames, so the object is looked up only now and a destroyed
    // one ends the routine.
    WorldObject* object = handle.Get();
    if (!object || object->IsDestroying() || object->Object().IsDestroyed())
        co_return;
    if (type == "view") {
        // A view is applied only if it is still the one wanted. When "a" is followed by "b" and
        // "a" finishes loading last, the stored view is "b" and the late sheet is dropped. A null
        // view counts as current while nothing or null is stored.
        const Value* stored = object->Stored("view");
        const bool same = name ? stored && stored->Is<std::string>() && stored->As<std::string>() == *name
                               : !stored || stored->IsNull();
        if (!same)
            co_return;
        std::shared_ptr<SpriteData> sheet = asset.GetSpriteData();
        // An empty asset passes this test and leaves the object without a sheet, which is how a
        // null view takes the picture away.
        if (asset && !sheet)
            Fail("The view " + *name + " is not a sprite sheet");
        object->SetSpriteData(std::move(sheet));
        // The order matters: overlay makes the child before i sets both orders and anim picks both
        // poses. The angle is not in the list because anim reads it from the stored data.
        for (const char* key : kSheetKeys)
            object->ProcessVisualKey(key);
    } else if (type == "icon") {
        object->ApplyIcon(name.value_or(""), parts.frame, asset);
    } else if (type == "sound") {
        object->ApplySound(asset);
    }
}

// A sheet needs a frame number in the icon's name, while a picture is used whole. An empty asset
// gives an empty sprite, which switches the image off at the end.
void WorldObject::ApplyIcon(const std::string& name, std::string_view frame, const Asset& asset)
{
    if (Log::IsEnabled())
        Log::Info("Icon " + name + " " + AssetText(asset));
    UIImage* image = GetObjectText<UIImage>();
    if (!image)
        Fail("The label of object " + std::to_string(id) + " has no image");
    Sprite sprite;
    if (auto sheet = asset.GetSpriteData()) {
        int index = 0;
        if (!ParseDecimal(frame, index))
            Fail("The icon " + name + " names a sheet but no frame");
        sprite = sheet->GetSprite(index);
    } else if (auto texture = asset.GetTexture()) {
        // The filter belongs to the texture, so everything else drawn from the same texture
        // changes with it.
        texture->SetFilter(SpriteData::antialiasing ? FilterMode::Bilinear : FilterMode::Point);
        sprite = Sprite::Whole(texture);
    } else if (asset) {
        Fail("The icon " + name + " is neither a picture nor a sheet");
    }
    image->sprite = sprite;
    image->enabled = static_cast<bool>(sprite);
}

void WorldObject::ApplySound(const Asset& asset)
{
    std::shared_ptr<AudioClip> clip = asset.GetAudioClip();
    if (!clip)
        Fail("The sound of object " + std::to_string(id) + " is not a sound");
    AudioSource* source = FindAudioSource();
    if (!source)
        source = &Object().AddComponent<AudioSource>();
    source->SetClip(std::move(clip));
    source->volume = volume * 0.01f;
    source->Play();
    // Playback has started from the beginning by now; a stored soundpos moves it, or stops it when
    // it lies past the end. For a clip of 3 seconds, 1 jumps to the first second and 5 silences
    // it.
    ProcessVisualKey("soundpos");
}

// Motion and display

void WorldObject::Update()
{
    Transform& t = Object().transform;
    if (length != 0) {
        time += Time::DeltaTime();
        // A negative or not-a-number length lands on the target at once.
        const float s = length > 0 ? std::min(1.0f, time / length) : 1.0f;
        // Exact at both ends, and still where it is on an axis that does not move.
        t.localPosition.x = std::lerp(x1, x2, s);
        t.localPosition.y = std::lerp(y1, y2, s);
        // Clearing the length ends the motion, so later frames leave the position alone. With a
        // length that is not a number this test is never true, and the object is held at its
        // target.
        if (time >= length)
            length = 0;
    }
    SceneObject& self = Object();
    // Without a parent the local position is already the world position, which saves working it
    // out.
    const Vec3 world = self.Parent() ? self.WorldPosition() : t.localPosition;
    // The scale grows with the distance from the camera's z of -10 and so cancels the perspective:
    // z 0 gives 1, z -5 gives 0.5 and z 10 gives 2.
    const float scale = (WorldCamera::DIST - world.z) / WorldCamera::DIST;
    t.localScale = { scale, scale, scale };

    SpriteRenderer* target = renderer.Get();
    if (target && target->drawMode == SpriteDrawMode::Tiled && data) {
        const RectF bounds = data->GetSprite(0).WorldBounds();
        const float w = bounds.width * t.localScale.x;
        const float h = bounds.height * t.localScale.x;
        if (Camera* camera = Camera::Main(); camera && w != 0 && h != 0) {
            const Vec3 c = camera->Object().WorldPosition();
            // The ground moves only in whole tiles, so its pattern seems to stand still while it
            // follows the camera. With tiles 4 wide and the camera at x 10, n is 2 and the ground
            // goes to 8. Rounding toward zero keeps it less than one tile from the camera on
            // either side.
            const float n = std::trunc(c.x / w);
            const float m = std::trunc(c.y / h);
            const Vec3 snapped { w * n, h * m, world.z };
            // A camera or tile far off the finite range leaves the ground where it is.
            if (std::isfinite(snapped.x) && std::isfinite(snapped.y))
                self.SetWorldPosition(snapped);
        }
    }
    SpritePlayerRenderer::Update();
}

void WorldObject::LateUpdate()
{
    PlaceLabel();
    FadeTest();
}

void WorldObject::PlaceLabel()
{
    SceneObject* label = panel.Get();
    if (!label)
        return;
    const FrameView* view = View();
    if (!view)
        return;
    float lift = 0;
    if (SpriteRenderer* target = renderer.Get(); target && target->sprite) {
        const Sprite& sprite = target->sprite;
        // The height from the pivot to the sprite's top in world units: 200 texels high with a
        // pivot of 0.25 and 100 texels per unit gives 1.5. The label's point is raised by this
        // much.
        lift = (sprite.rect.height - sprite.pivot.y * sprite.rect.height) / sprite.pixelsPerUnit;
    }
    Vec3 point = Object().WorldPosition();
    point.y += lift;
    const Vec3 screen = view->projection.WorldToScreen(point, view->focal);
    float scale = 1;
    if (WorldController::current)
        if (Canvas* canvas = WorldController::current->UiCanvas())
            scale = canvas->Scale();
    // Pixels become canvas units: pixel 1080 at a canvas scale of 2 is 540. A result that is not
    // finite leaves the label where it was.
    const Vec2 at { screen.x / scale, screen.y / scale };
    if (!std::isfinite(at.x) || !std::isfinite(at.y))
        return;
    label->GetRect().anchoredPosition = at;
}

bool WorldObject::IsSelected() const
{
    if (!WorldController::current)
        return false;
    WorldCamera* camera = WorldController::current->GetWorldCamera();
    return camera && camera->GetSelection() == this;
}

// Swaps materials only when the object crosses the height limit, not every frame. Attached objects
// are skipped because the object at the top of their tree sets the material for everything below
// it.
void WorldObject::FadeTest()
{
    SceneObject& self = Object();
    if (self.Parent())
        return;
    SpriteRenderer* target = renderer.Get();
    // Negative orders and the top order 32767 take no part in fading. A selected object keeps the
    // state it has until the selection moves on.
    if (!target || target->sortingOrder < 0 || target->sortingOrder > 32766 || IsSelected())
        return;
    const FrameView* view = View();
    if (!view)
        return;
    // Screen y runs upward, so objects below 49% of the height fade; on a screen 1920 high the
    // limit is 940.8.
    const bool shown = view->projection.WorldToScreen(self.transform.localPosition, view->focal).y
        > 0.49f * view->projection.screen.y;
    if (shown == show)
        return;
    // Must be set before the anim key is replayed below, since SelectAnimation checks it and would
    // refuse the pose of an object still marked as hidden.
    show = shown;
    const std::string hideName = HideAnimationName();
    const Sprite& sprite = target->sprite;
    if (!data || !sprite)
        return;
    const Material* material = DefaultMaterial();
    if (!shown) {
        const RectF& r = sprite.rect;
        const float pivotY = sprite.pivot.y * r.height;
        // Sprites that stay solid: less than 1.2 units above the pivot, a pivot at 30% of the
        // height or more, or at least twice as wide as high. One of 100 by 300 texels with pivot
        // 0.1 and 100 texels per unit rises 2.7 units and meets none of these, so it fades. A
        // "Hide" animation in the sheet overrides them all.
        const bool keep
            = (r.height - pivotY) < 1.2f * sprite.pixelsPerUnit || pivotY >= 0.3f * r.height || r.width / r.height >= 2;
        if (data->HasAnimation("Hide") || !keep)
            material = FadeMaterial(*sprite.texture);
    }
    // Overlays and attached objects change together with this one. WorldCamera::Pick accepts only
    // the controller's normal material, so a renderer given a different fading material cannot be
    // picked until it is shown again.
    std::vector<SpriteRenderer*> renderers;
    Object().GetComponentsInChildren(renderers, Inactive::Skip);
    for (SpriteRenderer* r : renderers)
        if (r->enabled)
            r->material = material;
    // Poses that arrived while the object was hidden were only stored, so the latest one is
    // applied now.
    if (shown && data->HasAnimation(hideName)) {
        // Outside any message: an error here must not escape the frame.
        try {
            ProcessVisualKey("anim");
        } catch (const std::exception& e) {
            Log::Error(e.what());
        }
    }
}

} // namespace norvash
