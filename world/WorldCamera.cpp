#include "world/WorldCamera.h"

#include "net/InPacket.h"
#include "world/WorldObject.h"

namespace norvash {

void WorldCamera::Set(InPacket& packet)
{
    ByteReader& reader = packet.GetReader();
    reader.ReadFloat();
    reader.ReadFloat();
}

WorldObject* WorldCamera::GetSelection() const
{
    return selection.Get();
}

void WorldCamera::Click(bool) { }
void WorldCamera::Move() { }
bool WorldCamera::IsDrag() const
{
    return false;
}
bool WorldCamera::IsPointerOverUIObject()
{
    return false;
}
Vec3 WorldCamera::Calc(Vec2)
{
    return {};
}
void WorldCamera::Awake() { }
void WorldCamera::Update() { }

} // namespace norvash
