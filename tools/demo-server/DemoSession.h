#pragma once

#include "net/BaseConnection.h"
#include "net/InPacket.h"
#include "net/OutPacket.h"
#include "net/ValueMap.h"
#include "tools/demo-server/DemoTexts.h"
#include "tools/demo-server/Lobby.h"
#include "tools/demo-server/LobbyLayout.h"
#include "tools/demo-server/Room.h"
#include "tools/demo-server/World.h"

#include <cstdint>
#include <deque>
#include <string>

namespace norvash::demo {

// One player's game, driven entirely through gui, pref and key messages: the client's init
// message brings its language, screen size and canvas scale; the server answers with the
// sprite settings and the login menu, and from then on reacts to every report the client
// sends (node id plus ".ok", ".long", ".text", ".sel", ".back" or ".close") and to the keys it
// asked the client to watch.
//
// After the login the player walks in the shared World (setObject and setCamera messages),
// under the lobby's GUI. A click on the ground walks there, a click on another player's avatar
// shows a card about that player, a long press on one's own avatar opens the emotes; voice
// clips recorded with the "Mic" button go to every other player.
//
// Screens, by the key path of their top node:
//   login     a menu: name and password inputs, an avatar drop-down with pictures, "Play".
//   lobby     a band along the top (avatar, title, status) holding, placed along the bottom
//             edge so that the world shows between them (see LobbyLayout): the shared chat
//             list, a bet number beside the round's progress bar, a chat input beside the "Mic"
//             button (hold to record), and the buttons "Settings", "Wave" (hold) and "Leave".
//   settings  a menu over the lobby: drop-downs for the "canvas" setting and for the world's
//             sound volume (objectVolume, kept in the client's "sounds" setting), and a row of
//             buttons: "Help" opens the help page of the demo's asset server (url), the room
//             button sends the player to the other room (reconnect), "Reload" fetches every
//             picture and sheet again (clearCache) and shows them anew.
//   card      a small menu about a player whose avatar was clicked.
//   emotes    a menu of emotes for one's own avatar.
//
// The demo has two rooms, each a game server of its own (see Room). A player who goes to the
// other room leaves a name and an avatar in the client's settings (pref), which the other
// room finds in the init message that the client sends it after the reconnect: it lets the
// player straight into its lobby and removes the two settings again. A chat line of another
// player that names this player comes as a notification too, for a window in the background.
//
// The password is never stored or logged: only whether one was typed.
class DemoSession {
public:
    enum class Screen { Connecting, Login, Lobby };

    // The avatars of the drop-down: option key and picture (a frame of the avatars sheet).
    static constexpr const char* avatarKeys[] = { "fox", "owl", "cat", "frog" };

    // serverHost is the address the client reached the server through: the other room and the
    // help page are sent as addresses on it.
    DemoSession(uint32_t id, BaseConnection& link, Lobby& lobby, World& world, Room room = {},
        std::string serverHost = "127.0.0.1");
    ~DemoSession();
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    // Handles one message of the client. A payload that does not read (too short, a value of
    // the wrong kind) raises ProtocolError, which closes the link.
    void OnPacket(InPacket& packet);

    // Called by the lobby.
    // The message that creates a chat line, the same for every player: built once per line.
    static OutPacket ChatLinePacket(const Lobby::ChatLine& line);
    // A line said now; a line that names this player comes as a notification too.
    void ShowChatLine(const Lobby::ChatLine& line, const OutPacket& created);
    void ShowRound(int32_t percent, int32_t secondsLeft);
    // Wins or loses the bet on the roll (4 or more wins); the text for the chat, or empty.
    std::string SettleBet(int roll);

    // Called by the world.
    BaseConnection& Link() { return link; }
    // How far above its avatar the player's camera looks, in world units, so that the avatar
    // and its label stand in the open part of the screen between the GUI bands, above the
    // line below which the client fades what stands low on the screen.
    float CameraLift() const;

    uint32_t Id() const { return id; }
    Screen GetScreen() const { return screen; }
    int32_t Sounds() const { return sounds; }
    const std::string& Name() const { return name; }
    const std::string& Avatar() const { return avatar; }
    int32_t Lang() const { return lang; }
    int32_t Bet() const { return bet; }
    int32_t Score() const { return score; }
    int32_t CanvasScale() const { return canvas; }
    bool SettingsOpen() const { return settingsOpen; }

private:
    void OnInit(InPacket& packet);
    void OnGui(InPacket& packet);
    void OnKey(InPacket& packet);
    void OnReport(const std::string& path, const Value& value);
    void OnKeyDown(const std::string& key);
    void OnClick(InPacket& packet);
    void OnCameraReport(InPacket& packet);
    void OnMic(InPacket& packet);

    void ShowLogin();
    void TryPlay();
    void EnterLobby();
    void OpenHelp();
    void GoToOtherRoom();
    void Reload();
    // Whether a chat line of another player names this one, as a word of its own.
    bool MentionsMe(const Lobby::ChatLine& line) const;
    void AddChatLine(const Lobby::ChatLine& line, const OutPacket& created);
    void ShowLobby();
    void ShowTitle();
    void ShowStatus(const std::string& text);
    void ShowSettings();
    // The settings menu's row of buttons: help, the other room, reload.
    ValueMap More() const;
    void CloseSettings();
    void LeaveLobby();
    void ShowCard(const DemoSession& about);
    void ShowEmotes();
    void CloseMenu(bool& open, const char* path);

    const std::string& T(DemoTexts::Id text) const { return DemoTexts::Get(lang, text); }
    float Width() const;
    float Height() const;
    float Margin() const;
    LobbyLayout Layout() const;
    float AboutRoom() const;
    bool ScaleFits(int32_t scale) const;

    uint32_t id;
    BaseConnection& link;
    Lobby& lobby;
    World& world;
    Room room;
    std::string serverHost;
    Screen screen = Screen::Connecting;

    int32_t lang = 0;
    int32_t screenWidth = 1080;
    int32_t screenHeight = 1920;
    int32_t canvas = 1;
    // The client's "camera" setting: screen pixels per sprite pixel.
    int32_t cameraZoom = 1;
    // The world's sound volume in percent, kept in the client's "sounds" setting.
    int32_t sounds = 100;

    std::string name;
    // Return was pressed in the login before the name arrived.
    bool playOnName = false;
    std::string avatar = "fox";
    int32_t bet = 10;
    int32_t score = 100;
    bool settingsOpen = false;
    bool cardOpen = false;
    bool emotesOpen = false;
    int32_t lastSecondsShown = -1;
    // The chat lines this client shows, oldest first, so that the oldest can be removed.
    std::deque<uint32_t> shownLines;
};

} // namespace norvash::demo
