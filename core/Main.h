#pragma once

#include "core/SentGUIObserver.h"
#include "engine/input/KeyCode.h"
#include "engine/loop/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "gui/GuiController.h"
#include "net/BaseConnection.h"
#include "net/ValueMap.h"
#include "world/WorldController.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace norvash {

class AudioSource;
class Canvas;
class LoadingScreen;
class Material;
class SceneObject;
class UIText;
class WorldCamera;

// The client's one controller, on one object of the only scene. When it wakes it initialises
// the settings, shows the loading screen, opens the link to the game server and sends the init
// message. Every received packet goes through OnPacket, which handles the message itself or
// routes it to the GUI tree. Each frame it polls the link, flushes the GUI changes that nodes
// recorded with ChangeGUI at most every 0.25 s of real time, and reports the keys the server
// watches; after each frame it runs the layout rebuilds that nodes asked for. When the link
// fails or start-up fails it runs the quit routine: "Disconnect" for 2 s, then the end.
// It is the controller that the GUI tree and the world objects report to (GuiController,
// WorldController); the rest of the client reaches it as Main::instance.
class Main : public Component, public GuiController, public WorldController {
public:
    static inline Main* instance = nullptr;
    // The server to connect to. Absent and 0 at process start, which means: take them from the
    // settings. A reconnect message sets them; they outlive scene reloads.
    static inline std::optional<std::string> host;
    static inline uint16_t port = 0;
    // Keeps the log on through start-up (the command line's --log); otherwise it is switched off.
    static inline bool keepLog = false;
    // The server came from the command line (--server): this run never writes the stored server.
    static inline bool commandLineServer = false;
    // Told of every GUI change that SendUI hands to the link (the command line's --script);
    // static, so that an observer outlives the scene reload of a reconnect.
    static inline std::vector<SentGUIObserver*> sentGUIObservers;
    // Why this run ends in failure (a lost link, a link that could not be made, a failed
    // start-up), in one line that names the server; set by QuitFor, the first reason kept. The
    // program prints it and exits with status 3 once the quit routine has ended the loop.
    static inline std::optional<std::string> failure;

    // The scene's fixed objects, set by the scene builder.
    Handle<WorldCamera> worldCamera;
    Handle<LoadingScreen> loadingScreen;
    Handle<Canvas> canvas;
    Handle<AudioSource> audioSource;
    // The line under the "Disconnect" sheet that tells why the run ended (set by the scene).
    Handle<UIText> reasonText;
    const Material* defaultMaterial = nullptr;
    const Material* hideBigMaterial = nullptr;
    const Material* hideSmallMaterial = nullptr;

    std::shared_ptr<BaseConnection> conn;
    double lastUI = 0;
    std::set<KeyCode> keys;
    std::set<KeyCode> pressedKeys;
    // GUI changes not yet sent, by key path, in the order first recorded since the last flush.
    ValueMap uiChange;
    // The value GUI messages are decoded into, kept so that the map of each message reuses
    // the block of the one before.
    Value guiValue;
    std::vector<Handle<SceneObject>> uiRebuild;
    // Received voice clips not yet played, oldest first (Voice.cpp). Past kMicQueueClips clips or
    // kMicQueueSeconds of sound the oldest are dropped, so that a server sending faster than the
    // voice plays, or an output that stopped, cannot grow it without end.
    std::deque<std::vector<float>> micQueue;
    static constexpr size_t kMicQueueClips = 64;
    static constexpr int kMicQueueSeconds = 30;

    Main() = default;
    Main(const Main&) = delete;

    // Whether the connection plays recorded files (FileConnection) rather than a live link.
    bool Replaying() const;

    void OnPacket(const Endpoint* remoteEndPoint, InPacket* packet);
    // The quit routine; start it on this component.
    Routine Quit();
    // Starts the quit routine for a failure: records it in failure and shows it under the
    // "Disconnect" sheet (MainQuit.cpp).
    void QuitFor(const std::string& reason);

    // Records a GUI change for the next flush: the node id plus its event suffix, and the value
    // (absent for a click). A hidden value is logged as "<hidden>".
    void ChangeGUI(const std::string& id, Value value, LogValue logValue = LogValue::Shown) override;
    // Sends every pending GUI change, in first-recorded order, and restarts the flush clock.
    void SendUI();
    void Key(KeyCode key, bool isPress);
    // Asks for an immediate layout rebuild of the rectangle of this object after the frame.
    void AddUIRebuild(SceneObject& rect) override;
    // The rest of what the GUI tree and the world objects ask of the controller.
    Component& RoutineOwner() override { return *this; }
    Canvas* UiCanvas() const override { return canvas.Get(); }
    void SendToServer(OutPacket packet) override;
    Materials WorldMaterials() const override { return { defaultMaterial, hideBigMaterial, hideSmallMaterial }; }
    WorldCamera* GetWorldCamera() const override { return worldCamera.Get(); }
    // Whether any live input field has keyboard focus.
    static bool IsPointerFocusedInputField();

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void StartUp();
    // Start-up's replay branch: the file connection and the replay's controls (MainReplay.cpp).
    void StartReplay();
    void HandleGui(InPacket& packet);
    // The mic message: queues its clip. After each frame's rebuilds, PlayVoice starts the oldest
    // queued clip once the audio source has gone quiet (Voice.cpp).
    void ReceiveMic(InPacket& packet);
    void PlayVoice();
    // Sends the presses and releases of the watched keys in this frame.
    void ReportKeys();
};

} // namespace norvash
