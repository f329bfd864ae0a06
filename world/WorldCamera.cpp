#include "world/WorldCamera.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/loop/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Projection.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "net/InPacket.h"
#include "net/OutPacket.h"
#include "net/PacketType.h"
#include "net/ValueMap.h"
#include "world/WorldController.h"
#include "world/WorldObject.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace norvash {

namespace {

constexpr int kLowestOrder = -32768;
// Renderers at this order are never picked.
constexpr int kUnpickableOrder = 32767;
// Tinted more transparent than this, a renderer is not picked.
constexpr float kPickableAlpha = 0.99f;
constexpr float kOpaqueTexel = 0.5f;
constexpr float kLongPressSeconds = 1;
constexpr double kReportSeconds = 0.25;
// The drift's parameter grows by this much per second.
constexpr float kDriftSpeed = 0.1f;
constexpr float kDriftStart = 0.01f;
constexpr float kPressStart = 0.01f;
// Of the smaller screen side, the travel beyond which a press counts as a drag.
constexpr float kDragShare = 0.01f;

void Send(OutPacket packet)
{
    if (WorldController* controller = WorldController::current)
        controller->SendToServer(std::move(packet));
}

// A selection that is being destroyed counts as none.
WorldObject* Live(const Handle<WorldObject>& handle)
{
    WorldObject* object = handle.Get();
    return object && !object->Object().IsDestroyed() ? object : nullptr;
}

std::string Text(float value)
{
    return Value(value).ToString();
}

} // namespace

void WorldCamera::Awake()
{
    PlaceCamera(0, 0);
}

void WorldCamera::PlaceCamera(float x, float y)
{
    Object().SetWorldPosition({ x, y, DIST });
}

void WorldCamera::Set(InPacket& packet)
{
    ByteReader& reader = packet.GetReader();
    const float x = reader.ReadFloat();
    const float y = reader.ReadFloat();
    if (std::isnan(x)) {
        animTime = kDriftStart;
        return;
    }
    // An infinite x, or a y that is not a number, would leave the camera nowhere.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        if (Log::IsEnabled())
            Log::Error("Bad camera position " + Text(x) + " " + Text(y));
        return;
    }
    PlaceCamera(x, y);
}

WorldObject* WorldCamera::GetSelection() const
{
    return selection.Get();
}

Vec3 WorldCamera::Calc(Vec2 position)
{
    const Camera* camera = Camera::Main();
    if (!camera)
        return {};
    return OnPlaneZ0(camera->ScreenToRay(position));
}

bool WorldCamera::IsDrag() const
{
    return dragMagnitude > kDragShare * static_cast<float>(std::min(Screen::Width(), Screen::Height()));
}

bool WorldCamera::IsPointerOverUIObject()
{
    // Kept between calls, so that a press allocates nothing once it has grown.
    static std::vector<EventSystem::Hit> hits;
    EventSystem::RaycastInto(Input::PointerPosition(), hits);
    return !hits.empty();
}

WorldObject* WorldCamera::Pick(Vec3 point, const Material* pickable)
{
    int bestOrder = kLowestOrder;
    WorldObject* found = nullptr;
    for (SpriteRenderer* renderer : SpriteRenderer::All()) {
        const int order = renderer->sortingOrder;
        if (order <= bestOrder || order == kUnpickableOrder || renderer->color.a < kPickableAlpha
            || renderer->material != pickable || !renderer->IsActiveAndEnabled())
            continue;
        const Sprite& sprite = renderer->sprite;
        if (!sprite) {
            if (WorldObject* owner = renderer->Object().GetComponentInParent<WorldObject>(); owner && Log::IsEnabled())
                Log::Error("Null sprite in " + std::to_string(owner->id));
            continue;
        }
        // The pointer in the sprite's own texels, from the bottom left of its rectangle. The
        // object's scale is not taken into account.
        const Vec3 at = renderer->Object().WorldPosition();
        float dx = point.x - at.x;
        if (renderer->flipX)
            dx = -dx;
        const RectF& rect = sprite.rect;
        const float u = sprite.pixelsPerUnit;
        const float sx = dx * u + sprite.pivot.x * rect.width;
        const float sy = (point.y - at.y) * u + sprite.pivot.y * rect.height;
        // Written so that a point that is not a number is outside.
        if (!(sx >= 0 && sx < rect.width && sy >= 0 && sy < rect.height))
            continue;
        // Looked up only under the pointer: most renderers are left behind by the tests above.
        WorldObject* owner = renderer->Object().GetComponentInParent<WorldObject>();
        if (!owner)
            continue;
        const Color texel = sprite.texture->GetPixel(
            static_cast<int>(std::floor(sx + rect.x)), static_cast<int>(std::floor(sy + rect.y)));
        if (texel.a >= kOpaqueTexel) {
            bestOrder = order;
            found = owner;
        }
    }
    return found;
}

void WorldCamera::Update()
{
    if (animTime != 0) {
        animTime += kDriftSpeed * Time::DeltaTime();
        PlaceCamera(animTime * std::cos(animTime), animTime * std::sin(animTime));
    }

    const bool down = Input::PointerDown();
    const bool up = Input::PointerUp();
    const bool held = Input::PointerHeld();
    if (down && up && held) {
        // The button went up and then down again within the frame: the release ends the press
        // that was followed before the new press begins.
        Release();
        if (!IsPointerOverUIObject())
            Press();
    } else if (down && !IsPointerOverUIObject()) {
        Press();
        // A tap that began and ended within one frame is a press and its release, not a press
        // whose release is never seen.
        if (up)
            Release();
    } else if (held && dragTime != 0) {
        Hold();
    } else if (up) {
        Release();
    }
}

void WorldCamera::Press()
{
    const Vec2 pointer = Input::PointerPosition();
    const Material* pickable = WorldController::current ? WorldController::current->WorldMaterials().normal : nullptr;
    if (WorldObject* picked = Pick(Calc(pointer), pickable)) {
        selection = Handle<WorldObject>(picked);
        Highlight(*picked);
    }
    pressPosition = { pointer.x, pointer.y, 0 };
    animTime = 0;
    dragTime = kPressStart;
    dragMagnitude = 0;
    lastSend = Time::GameTime();
}

void WorldCamera::Hold()
{
    const Vec2 pointer = Input::PointerPosition();
    const Vec2 last { pressPosition.x, pressPosition.y };
    dragMagnitude += (pointer - last).Length();
    dragTime += Time::DeltaTime();
    if (dragTime >= kLongPressSeconds && !IsDrag()) {
        Click(true);
        // Nothing more happens until the release.
        dragTime = 0;
        return;
    }
    // The world point under the pointer stays under it.
    const Vec3 from = Calc(last);
    const Vec3 to = Calc(pointer);
    const Vec3 camera = Object().WorldPosition();
    Object().SetWorldPosition({ camera.x + (from.x - to.x), camera.y + (from.y - to.y), camera.z });
    pressPosition = { pointer.x, pointer.y, 0 };
    if (Time::GameTime() - lastSend >= kReportSeconds) {
        Move();
        lastSend = Time::GameTime();
    }
}

void WorldCamera::Release()
{
    EndHighlight();
    if (dragTime == 0 || IsDrag())
        Move();
    else
        Click(false);
    dragTime = 0;
}

void WorldCamera::Highlight(WorldObject& object)
{
    // A highlight left over (a release this component never saw) is undone first.
    EndHighlight();
    highlighted = Handle<WorldObject>(&object);
    const SpriteRenderer* own = object.renderer.Get();
    alphaBefore = own ? own->color.a : 1;
    const SpritePlayerRenderer* over = object.overlay.Get();
    const SpriteRenderer* overRenderer = over ? over->renderer.Get() : nullptr;
    overlayAlphaBefore = overRenderer ? overRenderer->color.a : 1;
    object.SetAlpha(kHighlightAlpha);
}

void WorldCamera::EndHighlight()
{
    WorldObject* object = Live(highlighted);
    highlighted.Reset();
    if (!object)
        return;
    // An alpha that is no longer the highlight's was set by the server meanwhile and stays.
    if (const SpriteRenderer* own = object->renderer.Get(); own && own->color.a == kHighlightAlpha)
        object->SpritePlayerRenderer::SetAlpha(alphaBefore);
    if (SpritePlayerRenderer* over = object->overlay.Get())
        if (const SpriteRenderer* overRenderer = over->renderer.Get();
            overRenderer && overRenderer->color.a == kHighlightAlpha)
            over->SetAlpha(overlayAlphaBefore);
}

void WorldCamera::Click(bool isLong)
{
    const Vec3 point = Calc(Input::PointerPosition());
    WorldObject* selected = Live(selection);
    OutPacket packet(PacketType::click);
    ByteWriter& writer = packet.GetWriter();
    writer.WriteByte(isLong ? 1 : 0);
    writer.WriteUInt32(selected ? selected->id : kNoObject);
    writer.WriteFloat(point.x);
    writer.WriteFloat(point.y);
    if (Log::IsEnabled())
        Log::Info(std::string("Click ") + (isLong ? "True" : "False") + " "
            + (selected ? selected->Object().Name() : "") + " " + Text(point.x) + " " + Text(point.y));
    Send(std::move(packet));
}

void WorldCamera::Move()
{
    const Vec3 camera = Object().WorldPosition();
    OutPacket packet(PacketType::setCamera);
    packet.GetWriter().WriteFloat(camera.x);
    packet.GetWriter().WriteFloat(camera.y);
    Send(std::move(packet));
}

} // namespace norvash
