#pragma once

#include "net/BaseConnection.h"
#include "net/InPacket.h"
#include "net/OutPacket.h"
#include "net/ValueMap.h"
#include "tools/demo-server/DemoTexts.h"
#include "tools/demo-server/Lobby.h"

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
// Screens, by the key path of their top node:
//   login     a menu: name and password inputs, an avatar drop-down with pictures, "Play".
//   lobby     a full-screen panel: the shared chat list, a chat input, a bet number, the
//             round's progress bar, and the buttons "Settings", "Wave" (hold) and "Leave".
//   settings  a menu over the lobby whose drop-down changes the "canvas" setting with pref.
//
// The password is never stored or logged: only whether one was typed.
class DemoSession {
public:
    enum class Screen { Connecting, Login, Lobby };

    // The avatars of the drop-down: option key and picture (a frame of the avatars sheet).
    static constexpr const char* avatarKeys[] = { "fox", "owl", "cat", "frog" };

    DemoSession(uint32_t id, BaseConnection& link, Lobby& lobby);
    ~DemoSession();
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    // Handles one message of the client. A payload that does not read (too short, a value of
    // the wrong kind) raises ProtocolError, which closes the link.
    void OnPacket(InPacket& packet);

    // Called by the lobby.
    // The message that creates a chat line, the same for every player: built once per line.
    static OutPacket ChatLinePacket(const Lobby::ChatLine& line);
    void ShowChatLine(const Lobby::ChatLine& line, const OutPacket& created);
    void ShowRound(int32_t percent, int32_t secondsLeft);
    // Wins or loses the bet on the roll (4 or more wins); the text for the chat, or empty.
    std::string SettleBet(int roll);

    Screen GetScreen() const { return screen; }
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

    void ShowLogin();
    void TryPlay();
    void ShowLobby();
    void ShowTitle();
    void ShowStatus(const std::string& text);
    void ShowSettings();
    void CloseSettings();
    void LeaveLobby();

    const std::string& T(DemoTexts::Id text) const { return DemoTexts::Get(lang, text); }
    float Width() const;
    float Height() const;
    float Margin() const;
    bool ScaleFits(int32_t scale) const;

    uint32_t id;
    BaseConnection& link;
    Lobby& lobby;
    Screen screen = Screen::Connecting;

    int32_t lang = 0;
    int32_t screenWidth = 1080;
    int32_t screenHeight = 1920;
    int32_t canvas = 1;

    std::string name;
    // Return was pressed in the login before the name arrived.
    bool playOnName = false;
    std::string avatar = "fox";
    int32_t bet = 10;
    int32_t score = 100;
    bool settingsOpen = false;
    int32_t lastSecondsShown = -1;
    // The chat lines this client shows, oldest first, so that the oldest can be removed.
    std::deque<uint32_t> shownLines;
};

} // namespace norvash::demo
