#include "world/WorldObject.h"

#include "net/InPacket.h"

namespace norvash {

void WorldObject::Set(InPacket&) { }
void WorldObject::Clear()
{
    objects.clear();
}
void WorldObject::SetVisual(const std::string&, const Value&) { }
void WorldObject::ProcessNextVisualRecursive(const std::string&, const Value&) { }
void WorldObject::ProcessVisualKey(const std::string&) { }
std::string WorldObject::HideAnimationName() const
{
    return "Hide";
}
void WorldObject::SetColor(Color) { }
void WorldObject::SetAlpha(float value)
{
    SpritePlayerRenderer::SetAlpha(value);
}
void WorldObject::Update() { }
void WorldObject::LateUpdate() { }
void WorldObject::OnDestroy() { }

} // namespace norvash
