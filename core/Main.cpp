#include "core/Main.h"

#include "assets/Loader.h"
#include "assets/LoadingScreen.h"
#include "assets/SpriteData.h"
#include "core/FrameTap.h"
#include "core/LinkFailure.h"
#include "core/ReplayTimeline.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/LinkOpener.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutRebuilder.h"
#include "gui/GUINode.h"
#include "net/FileConnection.h"
#include "net/LinkError.h"
#include "net/PacketType.h"
#include "net/Recorder.h"
#include "net/TCP.h"
#include "settings/Notification.h"
#include "settings/Props.h"
#include "settings/PropsImpl.h"
#include "world/WorldCamera.h"
#include "world/WorldObject.h"

#include <algorithm>
#include <stdexcept>

namespace norvash {

namespace {

std::vector<std::string> SplitKeyPath(const std::string& path)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (true) {
        size_t dot = path.find('.', start);
        names.push_back(path.substr(start, dot - start));
        if (dot == std::string::npos)
            return names;
        start = dot + 1;
    }
}

// The stored server, or why it cannot be used.
struct StoredServer {
    std::string host;
    uint16_t port = 0;
    std::string problem;
};

StoredServer ReadStoredServer()
{
    StoredServer stored;
    Value host = Props::Get("host", Value());
    if (const SmallString* name = host.TryAs<std::string>())
        stored.host = *name;
    else
        stored.problem = "The setting host holds " + (host.IsNull() ? std::string("nothing") : host.ToString())
            + ", which is not a host name";
    Value port = Props::Get("port", Value());
    const int32_t* number = port.TryAs<int32_t>();
    if (number && *number >= 1 && *number <= 65535)
        stored.port = static_cast<uint16_t>(*number);
    else if (stored.problem.empty())
        stored.problem = "The setting port holds " + (port.IsNull() ? std::string("nothing") : port.ToString())
            + ", which is not a port (1 to 65535)";
    return stored;
}

// The next start goes to the fallback game server. The settings go through Props, so they take
// effect at the next start only.
void StoreFallbackServer()
{
    Props::Set("host", Value(PropsImpl::DefaultHost()));
    Props::Set("port", Value(PropsImpl::defaultPort));
}

} // namespace

void Main::Awake()
{
    if (!keepLog)
        Log::SetEnabled(false);
    StartUp();
}

void Main::StartUp()
{
    try {
        FrameLoop::SetTargetFrameRate(30);
        instance = this;
        GuiController::current = this;
        WorldController::current = this;
        // Frames handled after a reconnect message, in the same poll, may have registered
        // objects of the scene that has just gone.
        WorldObject::Clear();
        PropsImpl::Init();
        if (LoadingScreen* screen = loadingScreen.Get())
            screen->Show("Loading");
        if (FileConnection::folder) {
            // A replay opens no link and sends no init message.
            StartReplay();
            return;
        }
        // A stored server that cannot be used would stop every later start too, so it is
        // replaced by the fallback server; a host given by a reconnect message or the command
        // line leaves the stored one alone.
        const bool fromSettings = port == 0;
        auto repairStoredServer = [this](const std::string& problem, const std::string& failure) {
            Log::Error(problem + "; the next start connects to " + PropsImpl::DefaultHost() + " "
                + std::to_string(PropsImpl::defaultPort));
            StoreFallbackServer();
            host.reset();
            port = 0;
            QuitFor(failure);
        };
        if (fromSettings) {
            StoredServer stored = ReadStoredServer();
            if (!stored.problem.empty()) {
                repairStoredServer(stored.problem, "cannot use the stored server: " + stored.problem);
                return;
            }
            host = stored.host;
            port = stored.port;
        }
        try {
            // The tap shows what is sent to the frame observers (transcript, inspector).
            conn = FrameTap::Wrap(Recorder::CreateConnection(host.value_or(""), port,
                [this](const Endpoint* remote, InPacket* packet) { OnPacket(remote, packet); }));
        } catch (const LinkError& e) {
            if (!fromSettings)
                throw;
            repairStoredServer(e.what(), LinkFailure::Describe(host.value_or(""), port, e.what()));
            return;
        }
        OutPacket init(PacketType::init);
        ValueMap map = PropsImpl::Get();
        for (const auto& entry : map)
            Log::Info("Got pref " + entry.key + " " + entry.value.ToString());
        map.Write(init);
        conn->Send(std::move(init));
    } catch (const LinkError& e) {
        Log::Error(e.what());
        QuitFor(LinkFailure::Describe(host.value_or(""), port, e.what()));
    } catch (const std::exception& e) {
        Log::Error(e.what());
        QuitFor(std::string("start-up failed: ") + e.what());
    }
}

void Main::OnDestroy()
{
    TCP::Destroy();
    if (instance == this)
        instance = nullptr;
    if (GuiController::current == this)
        GuiController::current = nullptr;
    if (WorldController::current == this)
        WorldController::current = nullptr;
}

Routine Main::Quit()
{
    if (LoadingScreen* screen = loadingScreen.Get())
        screen->Show("Disconnect");
    co_await WaitSeconds(2);
    FrameLoop::Quit();
}

void Main::OnPacket(const Endpoint* remoteEndPoint, InPacket* packet)
try {
    if (FrameTap::Observing()) [[unlikely]]
        FrameTap::Arrived(remoteEndPoint, packet);
    if (packet && Log::IsEnabled())
        Log::Info("Packet " + std::to_string(packet->GetType()) + " " + std::to_string(packet->GetLength()));
    if (!packet || !remoteEndPoint) {
        // A link lost before any world object existed may be a server that is gone for good:
        // the next start goes to the fallback server.
        // A server named on the command line is the user's choice for this run only.
        if (WorldObject::objects.empty() && !commandLineServer)
            StoreFallbackServer();
        QuitFor(LinkFailure::Describe(host.value_or(""), port, TCP::lossReason));
        return;
    }
    ByteReader& reader = packet->GetReader();
    switch (packet->GetType()) {
    case PacketType::init: {
        float scale = reader.ReadFloat();
        uint8_t antialiasing = reader.ReadByte();
        SpriteData::scale = scale;
        SpriteData::antialiasing = antialiasing != 0;
        Loader::Clear();
        break;
    }
    case PacketType::gui:
        HandleGui(*packet);
        break;
    case PacketType::clearCache:
        Loader::Clear(packet->readString());
        break;
    case PacketType::mic:
        ReceiveMic(*packet);
        break;
    case PacketType::notification: {
        std::string title = packet->readString();
        std::string text = packet->readString();
        int32_t time = reader.ReadInt32();
        // A replay shows the developer's desktop nothing that a player was once shown.
        if (Replaying())
            Log::Info("Replay notification " + title + " " + text + " " + std::to_string(time));
        else
            Notification::show(title, text, time);
        break;
    }
    case PacketType::pref: {
        std::string key = packet->readString();
        Value value = packet->Available() > 0 ? packet->readValue() : Value();
        if (Log::IsEnabled())
            Log::Info("Update pref " + key + " " + value.ToString());
        PropsImpl::Set(key, value);
        break;
    }
    case PacketType::key: {
        std::string name = packet->readString();
        if (Log::IsEnabled())
            Log::Info("Key " + name);
        if (auto code = Input::KeyFromName(name)) {
            if (reader.ReadByte() != 0)
                keys.insert(*code);
            else
                keys.erase(*code);
        }
        break;
    }
    case PacketType::reconnect: {
        std::string newHost = packet->readString();
        // The port travels as 16 bits; read unsigned, so that every port up to 65535 works.
        uint16_t newPort = reader.ReadUInt16();
        host = newHost;
        port = newPort;
        Log::Info("Reconnect " + newHost + " " + std::to_string(newPort));
        WorldObject::Clear();
        keys.clear();
        Scene::Reload();
        break;
    }
    case PacketType::setObject:
        WorldObject::Set(*packet);
        break;
    case PacketType::objectVolume: {
        uint8_t volume = reader.ReadByte();
        WorldObject::volume = volume;
        for (const auto& [objectId, object] : WorldObject::objects)
            if (AudioSource* source = object->Object().GetComponentInChildren<AudioSource>())
                source->volume = volume * 0.01f;
        break;
    }
    case PacketType::setCamera:
        if (WorldCamera* camera = worldCamera.Get())
            camera->Set(*packet);
        break;
    case PacketType::url: {
        std::string url = packet->readString();
        if (Replaying())
            Log::Info("Replay url " + url);
        else
            LinkOpener::Open(url);
        break;
    }
    default:
        break;
    }
} catch (const std::exception& e) {
    // The error goes on to the link, which reports the link as lost; the observers learn why.
    if (FrameTap::Observing())
        FrameTap::Failed(e.what());
    throw;
}

void Main::HandleGui(InPacket& packet)
{
    std::string path = packet.readString();
    std::vector<std::string> names = SplitKeyPath(path);
    int index = -1;
    // Taken out while in use, so that a message handled from inside a setter decodes into a
    // value of its own.
    Value value = std::move(guiValue);
    if (packet.Available() > 0) {
        index = packet.GetReader().ReadInt16();
        packet.readValue(value);
        if (Log::IsEnabled())
            Log::Info("GUI " + path + " " + value.ToString());
    } else {
        value = Value();
    }
    if (Canvas* c = canvas.Get())
        if (GUINode* root = c->Object().GetComponent<GUINode>())
            root->Set(names, 0, index, value);
    guiValue = std::move(value);
}

void Main::ChangeGUI(const std::string& id, Value value, LogValue logValue)
{
    if (Log::IsEnabled())
        Log::Info("ChangeGUI " + id + " " + (logValue == LogValue::Hidden ? "<hidden>" : value.ToString()));
    uiChange.Put(id, std::move(value));
}

void Main::SendUI()
{
    for (const auto& entry : uiChange) {
        OutPacket packet(PacketType::gui);
        packet.writeString(entry.key);
        if (!entry.value.IsNull())
            packet.writeValue(entry.value);
        if (!conn)
            continue;
        conn->Send(std::move(packet));
        for (SentGUIObserver* observer : sentGUIObservers)
            observer->OnSentGUI(entry.key, entry.value);
    }
    uiChange.Clear();
    lastUI = Time::RealTime();
}

void Main::Key(KeyCode key, bool isPress)
{
    OutPacket packet(PacketType::key);
    packet.writeString(Input::NameOf(key));
    packet.GetWriter().WriteByte(isPress ? 1 : 0);
    if (Log::IsEnabled())
        Log::Info("Send key " + std::string(Input::NameOf(key)) + " " + (isPress ? "True" : "False"));
    if (conn)
        conn->Send(std::move(packet));
}

void Main::AddUIRebuild(SceneObject& rect)
{
    Handle<SceneObject> h(&rect);
    if (std::find(uiRebuild.begin(), uiRebuild.end(), h) == uiRebuild.end())
        uiRebuild.push_back(h);
}

void Main::SendToServer(OutPacket packet)
{
    if (conn)
        conn->Send(std::move(packet));
}

bool Main::IsPointerFocusedInputField()
{
    return InputField::IsAnyFocused();
}

void Main::Update()
{
    TCP::Update();
    if (Time::RealTime() - lastUI >= 0.25)
        SendUI();
    if (Input::GetKeyDown(KeyCode::T) && Replaying())
        ReplayTimeline::ToggleTenfold();
}

// Runs after the frame's updates and routines, so that what the UI recorded in the frame (an
// input field commits its text on Return in its own update) is flushed before the press that
// follows it. The key state of the frame holds until the next frame begins.
void Main::ReportKeys()
{
    // Reporting a key only queues packets, so the set does not change while it is walked.
    for (KeyCode code : keys) {
        const bool down = Input::GetKeyDown(code);
        const bool up = Input::GetKeyUp(code);
        const bool held = Input::GetKey(code);
        // Held before, then released and pressed again within the frame: the release first.
        if (down && up && held && pressedKeys.count(code)) {
            Key(code, false);
            pressedKeys.erase(code);
        }
        if (down && (Input::NameOf(code).size() != 1 || !IsPointerFocusedInputField())) {
            SendUI();
            Key(code, true);
            pressedKeys.insert(code);
        }
        // Released in the frame and not held again: also a tap whose press and release fell
        // into one frame.
        if (up && !held && pressedKeys.count(code)) {
            Key(code, false);
            pressedKeys.erase(code);
        }
    }
}

void Main::LateUpdate()
{
    ReportKeys();
    // Rebuilding only lays out; it asks for no further rebuilds, so the list is walked in place
    // and keeps its room for the next frame.
    for (auto& h : uiRebuild) {
        SceneObject* rect = h.Get();
        if (!rect)
            continue;
        LayoutRebuilder::ForceRebuild(*rect);
        if (Log::IsEnabled())
            Log::Info("Rebuild ui " + rect->Name());
    }
    uiRebuild.clear();
    PlayVoice();
}

} // namespace norvash
