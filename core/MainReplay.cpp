// The main controller in replay mode: start-up plays recorded files instead of opening a link.
#include "core/Main.h"

#include "core/ReplayTimeline.h"
#include "engine/scene/SceneObject.h"
#include "net/FileConnection.h"
#include "world/WorldObject.h"

namespace norvash {

bool Main::Replaying() const
{
    return dynamic_cast<const FileConnection*>(conn.get()) != nullptr;
}

void Main::StartReplay()
{
    FileConnection::Hooks hooks;
    hooks.quit = [this] { StartRoutine(Quit()); };
    hooks.clearWorld = [] { WorldObject::Clear(); };
    FileConnection& file = FileConnection::CreateConnection(
        Object(), [this](const Endpoint* remote, InPacket* packet) { OnPacket(remote, packet); }, std::move(hooks));
    // The connection is a component of this object, which owns it and frees it together with
    // this controller; conn only refers to it.
    conn = std::shared_ptr<BaseConnection>(std::shared_ptr<BaseConnection>(), &file);
    Object().AddComponent<ReplayTimeline>().connection = Handle<FileConnection>(&file);
}

} // namespace norvash
