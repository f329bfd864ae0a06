#include "tools/demo-server/DemoSession.h"

#include "engine/core/Utf8.h"
#include "net/PacketType.h"
#include "tools/demo-server/LobbyLayout.h"
#include "tools/demo-server/ServerLog.h"
#include "tools/demo-server/ServerPackets.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace norvash::demo {

namespace {

using Text = DemoTexts::Id;

// Text from a client, made safe to show to every player: control characters go, blanks at
// the ends go, and it is cut to at most maxBytes without splitting a UTF-8 character.
std::string CleanText(const std::string& raw, size_t maxBytes)
{
    std::string s;
    for (unsigned char c : raw)
        if (c >= 0x20 && c != 0x7F)
            s.push_back(static_cast<char>(c));
    size_t begin = s.find_first_not_of(' ');
    if (begin == std::string::npos)
        return {};
    s = s.substr(begin, s.find_last_not_of(' ') - begin + 1);
    s.resize(Utf8::CutLength(s, maxBytes));
    return s;
}

int32_t IntOr(const ValueMap& map, const char* key, int32_t fallback)
{
    const int32_t* v = map.Get(key).TryAs<int32_t>();
    return v ? *v : fallback;
}

std::optional<int32_t> ParseInt(const std::string& text)
{
    int32_t v = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

std::string AvatarPicture(const std::string& key)
{
    for (size_t i = 0; i < std::size(DemoSession::avatarKeys); ++i)
        if (key == DemoSession::avatarKeys[i])
            return "avatars.spr:" + std::to_string(i);
    return "avatars.spr:0";
}

std::string LineKey(uint32_t seq)
{
    return "lobby.chat.m" + std::to_string(seq);
}

std::string F(float v)
{
    return Value(v).ToString();
}

// Roughly how wide a text of the templates' body font (44 units) is, in canvas units: the
// glyphs of the demo's languages average under 24 units, so this errs on the long side.
float TextWidth(const std::string& text)
{
    size_t codePoints = 0;
    for (unsigned char c : text)
        codePoints += (c & 0xC0) != 0x80 ? 1 : 0;
    return 24.0f * static_cast<float>(codePoints);
}

// The first n code points of text.
std::string CodePoints(const std::string& text, size_t n)
{
    size_t at = 0;
    for (size_t seen = 0; at < text.size(); ++at)
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == n)
            break;
    return text.substr(0, at);
}

// A node's placement from the top left corner of the band, which lies along the top edge of
// the screen: x to the right, y down.
void Place(ValueMap& node, const LobbyBox& box)
{
    node.Put("align", "lt");
    node.Put("x", box.x);
    node.Put("y", -box.y);
    node.Put("width", box.width);
    node.Put("height", box.height);
}

ValueMap Node(const char* type, const LobbyBox& box, ValueMap keys = {})
{
    ValueMap node { { "type", type } };
    Place(node, box);
    for (const auto& [key, value] : keys)
        node.Put(key, value);
    return node;
}

} // namespace

DemoSession::DemoSession(
    uint32_t id, BaseConnection& link, Lobby& lobby, World& world, Room room, std::string serverHost)
    : id(id)
    , link(link)
    , lobby(lobby)
    , world(world)
    , room(room)
    , serverHost(std::move(serverHost))
{ }

DemoSession::~DemoSession()
{
    // The link is going: the others' worlds lose this player, its own client is not told.
    world.Leave(*this, false);
    if (lobby.Has(*this)) {
        lobby.Leave(*this);
        lobby.Say(name + " left.");
    }
}

float DemoSession::Width() const
{
    return static_cast<float>(screenWidth) / static_cast<float>(canvas);
}
float DemoSession::Height() const
{
    return static_cast<float>(screenHeight) / static_cast<float>(canvas);
}

void DemoSession::OnPacket(InPacket& packet)
{
    switch (packet.GetType()) {
    case PacketType::init:
        OnInit(packet);
        break;
    case PacketType::gui:
        OnGui(packet);
        break;
    case PacketType::key:
        OnKey(packet);
        break;
    case PacketType::mic:
        OnMic(packet);
        break;
    case PacketType::click:
        OnClick(packet);
        break;
    case PacketType::setCamera:
        OnCameraReport(packet);
        break;
    default:
        ServerLog::Info("Ignored " + std::to_string(id) + " type " + std::to_string(packet.GetType()) + " "
            + std::to_string(packet.GetLength()));
        break;
    }
}

void DemoSession::OnInit(InPacket& packet)
{
    ValueMap init;
    init.Read(packet);
    ServerLog::Info("Init " + std::to_string(id) + " " + init.ToString());
    lang = IntOr(init, "lang", 0);
    screenWidth = std::max(IntOr(init, "width", 1080), 1);
    screenHeight = std::max(IntOr(init, "height", 1920), 1);
    canvas = IntOr(init, "canvas", 1);
    cameraZoom = std::max(IntOr(init, "camera", 1), 1);
    sounds = std::clamp(IntOr(init, "sounds", 100), 0, 100);

    // Sprites at their pixel size, smoothed.
    link.Send(ServerPackets::Init(16.0f, true));
    link.Send(ServerPackets::WatchKey("Return", true));
    link.Send(ServerPackets::WatchKey("Escape", true));
    link.Send(ServerPackets::ObjectVolume(static_cast<uint8_t>(sounds)));
    if (canvas != 1 && !ScaleFits(canvas)) {
        // A scale chosen on a larger screen: back to one that this screen can show.
        canvas = 1;
        link.Send(ServerPackets::Pref("canvas", canvas));
    }
    if (screen == Screen::Lobby)
        LeaveLobby();
    // A player who comes from the other room: straight into the lobby, under the same name.
    if (const auto* from = init.Get("name").TryAs<std::string>(); from && !CleanText(std::string(*from), 24).empty()) {
        name = CleanText(std::string(*from), 24);
        if (const auto* face = init.Get("avatar").TryAs<std::string>(); face
            && std::find(std::begin(avatarKeys), std::end(avatarKeys), std::string_view(*face)) != std::end(avatarKeys))
            avatar = std::string(*face);
        link.Send(ServerPackets::Pref("name", Value()));
        link.Send(ServerPackets::Pref("avatar", Value()));
        ServerLog::Info("Arrive " + std::to_string(id) + " " + name + " room " + std::to_string(room.number));
        EnterLobby();
        return;
    }
    ShowLogin();
}

void DemoSession::OnGui(InPacket& packet)
{
    std::string path = packet.readString();
    Value value;
    if (packet.Available() > 0)
        value = packet.readValue();
    if (ServerLog::Enabled()) {
        // The one value that must never reach the log.
        std::string shown = path == "login.pass.text" ? std::string("<hidden>") : value.ToString();
        ServerLog::Info("Report " + std::to_string(id) + " " + path + " " + shown);
    }
    OnReport(path, value);
}

void DemoSession::OnKey(InPacket& packet)
{
    std::string key = packet.readString();
    bool down = packet.GetReader().ReadByte() != 0;
    if (ServerLog::Enabled())
        ServerLog::Info("Key " + std::to_string(id) + " " + key + " " + (down ? "1" : "0"));
    if (down)
        OnKeyDown(key);
}

void DemoSession::OnKeyDown(const std::string& key)
{
    if (key == "Return" && screen == Screen::Login) {
        // Return in the name field reaches us before the name does: the client reports a
        // field's text when its editing ends, a moment after the key. Play as soon as it comes.
        if (name.empty())
            playOnName = true;
        else
            TryPlay();
    } else if (key == "Escape" && screen == Screen::Lobby) {
        // Escape closes what is open on top first.
        if (cardOpen || emotesOpen) {
            CloseMenu(cardOpen, "card");
            CloseMenu(emotesOpen, "emotes");
        } else
            settingsOpen ? CloseSettings() : ShowSettings();
    }
}

void DemoSession::OnClick(InPacket& packet)
{
    ByteReader& reader = packet.GetReader();
    bool isLong = reader.ReadByte() != 0;
    uint32_t objectId = reader.ReadUInt32();
    float x = reader.ReadFloat();
    float y = reader.ReadFloat();
    ServerLog::Info("Click " + std::to_string(id) + " " + (isLong ? "1 " : "0 ") + std::to_string(objectId) + " " + F(x)
        + " " + F(y));
    if (screen != Screen::Lobby || !std::isfinite(x) || !std::isfinite(y))
        return;
    // The client's selection is sticky: after a click on an avatar, a click on the ground still
    // carries the avatar's id. What was clicked is what stands at the click's world point.
    DemoSession* hit = world.AvatarAt(x, y);
    if (hit == this && isLong) {
        ShowEmotes();
    } else if (hit) {
        ShowCard(*hit);
    } else if (!isLong) {
        CloseMenu(cardOpen, "card");
        CloseMenu(emotesOpen, "emotes");
        world.Walk(*this, x, y);
    }
}

void DemoSession::OnCameraReport(InPacket& packet)
{
    ByteReader& reader = packet.GetReader();
    float x = reader.ReadFloat();
    float y = reader.ReadFloat();
    // The client reports its camera at every release: while the avatar walks the world moves
    // the camera itself, and the report is not the user's panning.
    bool kept = screen == Screen::Lobby && std::isfinite(x) && std::isfinite(y) && world.OnCamera(*this, x, y);
    ServerLog::Info("Camera " + std::to_string(id) + " " + F(x) + " " + F(y) + (kept ? "" : " ignored"));
}

void DemoSession::OnMic(InPacket& packet)
{
    size_t n = packet.Available();
    auto samples = packet.GetReader().ReadBytes(n);
    size_t relayed = screen == Screen::Lobby && n > 0 ? world.RelayMic(*this, samples) : 0;
    ServerLog::Info(
        "Mic " + std::to_string(id) + " " + std::to_string(n) + " samples relayed to " + std::to_string(relayed));
}

void DemoSession::OnReport(const std::string& path, const Value& value)
{
    if (screen == Screen::Login) {
        bool playNow = std::exchange(playOnName, false) && path == "login.name.text";
        if (path == "login.name.text") {
            name = CleanText(value.ToString(), 24);
            if (playNow)
                TryPlay();
        } else if (path == "login.avatar.sel") {
            const std::string& key = value.ToString();
            if (std::find(std::begin(avatarKeys), std::end(avatarKeys), key) != std::end(avatarKeys))
                avatar = key;
        } else if (path == "login.play.ok")
            TryPlay();
        else if (path == "login.close")
            ShowLogin();
        return;
    }
    if (screen != Screen::Lobby)
        return;
    if (path == "lobby.say.text") {
        std::string said = CleanText(value.ToString(), 200);
        if (said.empty())
            return;
        // Ready for the next line: empty, and still taking the keyboard.
        link.Send(ServerPackets::Gui("lobby.say.text", ""));
        link.Send(ServerPackets::Gui("lobby.say.focus", 1));
        lobby.Say(name + ": " + said, id);
    } else if (path == "lobby.bet.text") {
        auto v = ParseInt(CleanText(value.ToString(), 12));
        if (v && *v >= 1 && *v <= 100) {
            bet = *v;
            ShowStatus(T(Text::BetSet) + " " + std::to_string(bet));
        } else {
            // Typed text is not checked by the client: put the last good bet back.
            link.Send(ServerPackets::Gui("lobby.bet.text", std::to_string(bet)));
        }
    } else if (path == "lobby.settings.ok") {
        settingsOpen ? CloseSettings() : ShowSettings();
    } else if (path == "lobby.wave.ok") {
        ShowStatus(T(Text::WaveHint));
    } else if (path == "lobby.wave.long") {
        world.PlayEmote(*this, World::Emote::Wave);
        lobby.Say(name + " waves at everyone.");
    } else if (path == "lobby.leave.ok") {
        LeaveLobby();
        ShowLogin();
    } else if (path == "emotes.wave.ok" || path == "emotes.dance.ok") {
        bool wave = path == "emotes.wave.ok";
        CloseMenu(emotesOpen, "emotes");
        world.PlayEmote(*this, wave ? World::Emote::Wave : World::Emote::Dance);
        lobby.Say(name + (wave ? " waves at everyone." : " dances."));
    } else if (path == "emotes.close" || path == "emotes.back") {
        CloseMenu(emotesOpen, "emotes");
    } else if (path == "card.close" || path == "card.back") {
        CloseMenu(cardOpen, "card");
    } else if (path == "settings.sounds.sel") {
        auto v = ParseInt(value.ToString());
        if (!v || *v < 0 || *v > 100)
            return;
        sounds = *v;
        link.Send(ServerPackets::ObjectVolume(static_cast<uint8_t>(sounds)));
        link.Send(ServerPackets::Pref("sounds", sounds));
    } else if (path == "settings.scale.sel") {
        auto v = ParseInt(value.ToString());
        if (!v || !ScaleFits(*v))
            return;
        canvas = *v;
        link.Send(ServerPackets::Pref("canvas", canvas));
        // The canvas is measured anew in the client's units: lay both screens out again, and
        // put the avatar back in the open part of the screen.
        ShowLobby();
        ShowSettings();
        world.UpdateCamera(*this);
    } else if (path == "settings.back" || path == "settings.close") {
        CloseSettings();
    } else if (path == "settings.more.help.ok") {
        OpenHelp();
    } else if (path == "settings.more.room.ok") {
        GoToOtherRoom();
    } else if (path == "settings.more.reload.ok") {
        Reload();
    }
}

void DemoSession::ShowLogin()
{
    screen = Screen::Login;
    ValueMap avatars;
    for (size_t i = 0; i < std::size(avatarKeys); ++i)
        avatars.Put(avatarKeys[i], "avatars.spr:" + std::to_string(i));
    // The creation map is applied in its order: placement first, then the children top down.
    ValueMap login {
        { "type", "Menu" },
        { "width", std::min(Width() - 2 * Margin(), 900.0f) },
        { "align", "c" },
        { "text", T(Text::Greeting) },
    };
    // A short screen has no room for the welcome line: the title greets alone there.
    if (Height() >= 1200)
        login.Put("hello", ValueMap { { "type", "Text" }, { "text", T(Text::LoginHint) } });
    // The name field takes the keyboard at once: type, press Return, play.
    login.Put("name",
        ValueMap {
            { "type", "Input" }, { "placeholder", T(Text::NamePlaceholder) }, { "text", name }, { "focus", 1 } });
    login.Put("pass", ValueMap { { "type", "Input" }, { "placeholder", T(Text::PasswordPlaceholder) }, { "hide", 1 } });
    login.Put("avatar", ValueMap { { "type", "ImageDropdown" }, { "images", avatars }, { "sel", avatar } });
    login.Put("play", ValueMap { { "type", "Button" }, { "text", T(Text::Play) } });
    link.Send(ServerPackets::Gui("login", login));
}

void DemoSession::TryPlay()
{
    if (name.empty()) {
        // Just above the button: the two inputs and the drop-down (and the welcome line, when
        // there is one) come first.
        ValueMap error { { "type", "Text" }, { "text", T(Text::NameMissing) }, { "color", "#ff6b6b" } };
        link.Send(ServerPackets::Gui("login.error", error, Height() >= 1200 ? 4 : 3));
        return;
    }
    link.Send(ServerPackets::Destroy("login"));
    EnterLobby();
}

void DemoSession::EnterLobby()
{
    screen = Screen::Lobby;
    ShowLobby();
    lobby.Join(*this);
    world.Join(*this);
    lobby.Say(name + " joined.");
    if (room.number != 1)
        ShowStatus(T(Text::SecondRoomHint));
}

void DemoSession::OpenHelp()
{
    if (room.assetPort == 0)
        return;
    std::string url = "http://" + serverHost + ":" + std::to_string(room.assetPort) + "/norvash/help.html";
    link.Send(ServerPackets::Url(url));
    ServerLog::Info("Help " + std::to_string(id) + " " + url);
}

// The client starts again on the other room's port, with a new init message that brings the
// name and the avatar stored here; this room's chat says where the player went.
void DemoSession::GoToOtherRoom()
{
    if (room.otherRoomPort == 0)
        return;
    link.Send(ServerPackets::Pref("name", name));
    link.Send(ServerPackets::Pref("avatar", avatar));
    link.Send(ServerPackets::Reconnect(serverHost, room.otherRoomPort));
    ServerLog::Info("Reconnect " + std::to_string(id) + " " + serverHost + ":" + std::to_string(room.otherRoomPort));
    settingsOpen = cardOpen = emotesOpen = false;
    world.Leave(*this, false);
    lobby.Leave(*this);
    lobby.Say(name + (room.number == 1 ? " went to room 2." : " went back to the lobby."));
    // Whatever the client still reports before it goes is for a screen that is gone.
    screen = Screen::Connecting;
}

// Every asset is fetched again the next time a message names it: the lobby and the world are
// sent once more, so that what shows comes anew from the asset server (a picture redrawn
// while the demo runs, say).
void DemoSession::Reload()
{
    link.Send(ServerPackets::ClearCache(""));
    CloseSettings();
    ShowLobby();
    world.ShowAgain(*this);
    ServerLog::Info("Reload " + std::to_string(id));
}

// The lobby needs 540 x 900 canvas units; a larger scale on a smaller screen would push its
// buttons, and the way back, off the screen.
bool DemoSession::ScaleFits(int32_t scale) const
{
    return scale >= 1 && scale <= 4 && screenWidth / scale >= 540 && screenHeight / scale >= 900;
}

float DemoSession::Margin() const
{
    return Width() < 800 ? 20.0f : 40.0f;
}

LobbyLayout DemoSession::Layout() const
{
    return LobbyLayout(Width(), Height());
}

// The lobby's GUI lies over the world: see LobbyLayout. Its top node is the band along the
// top, and every other node hangs from it, placed by its distance from the top edge, so that
// no GUI covers the middle of the screen and presses there reach the world.
void DemoSession::ShowLobby()
{
    const LobbyLayout L = Layout();
    // The face in a column, which gives the picture the column's width whatever its size.
    ValueMap face { { "type", "Column" }, { "align", "lt" }, { "x", L.face.x }, { "y", -L.face.y },
        { "width", L.face.width }, { "me", ValueMap { { "type", "Image" }, { "image", AvatarPicture(avatar) } } } };
    ValueMap panel {
        { "type", "Panel" },
        { "align", "t" },
        { "width", 0.0f },
        { "height", L.band.height },
        { "image", "hud.png" },
        { "face", face },
        { "title", Node("Text", L.title) },
        { "status", Node("Text", L.status, { { "text", T(Text::WalkHint) }, { "color", "#aab6c8" } }) },
        { "chat", Node("List", L.chat) },
        { "bet", Node("Number", L.bet, { { "min", "1" }, { "max", "100" }, { "text", std::to_string(bet) } }) },
        { "round",
            Node("Progress", L.round,
                { { "image", "bar-back.png" }, { "bar", "bar-fill.png" }, { "value", lobby.RoundPercent() } }) },
        { "say", Node("Input", L.say, { { "placeholder", T(Text::SayPlaceholder) }, { "focus", 1 } }) },
        // Held to record a voice clip for everyone else; the client sends it as a mic message.
        { "Mic", Node("Button", L.mic, { { "text", T(Text::Mic) } }) },
        { "settings", Node("Button", L.settings, { { "text", T(Text::Settings) } }) },
        { "wave", Node("Button", L.wave, { { "text", T(Text::Wave) } }) },
        { "leave", Node("Button", L.leave, { { "text", T(Text::Leave) } }) },
    };
    link.Send(ServerPackets::Gui("lobby", panel));
    lastSecondsShown = -1;
    ShowTitle();

    // The new chat list is empty: show it what the lobby remembers.
    shownLines.clear();
    for (const auto& chatLine : lobby.History())
        AddChatLine(chatLine, ChatLinePacket(chatLine));
    ShowRound(lobby.RoundPercent(), lobby.SecondsLeft());
}

float DemoSession::CameraLift() const
{
    // The feet where the layout wants them, in screen pixels from the top edge; one world unit
    // is 16 screen pixels per step of the client's "camera" zoom.
    const float screen = static_cast<float>(screenHeight);
    const float feet = Layout().FeetRow(screen, static_cast<float>(canvas));
    return (feet - screen / 2) / (16.0f * static_cast<float>(cameraZoom));
}

// "Lobby: Ann · 100" ("Room 2: Ann · 100" in the second room, or "Room 2: Ann"), without the
// room's name when that does not fit the band, and with the name cut short when even that does
// not.
void DemoSession::ShowTitle()
{
    const float space = Layout().title.width;
    const std::string tail = " · " + std::to_string(score);
    const std::string where = T(room.number == 1 ? Text::LobbyTitle : Text::SecondRoom) + ": " + name;
    std::string title = where + tail;
    // The second room keeps its name before the score, which the avatar's label shows too.
    if (TextWidth(title) > space && room.number != 1)
        title = where;
    if (TextWidth(title) > space)
        title = name + tail;
    if (TextWidth(title) > space) {
        size_t keep = static_cast<size_t>(std::max((space - TextWidth(tail)) / TextWidth("x") - 1, 1.0f));
        title = CodePoints(name, keep) + "…" + tail;
    }
    link.Send(ServerPackets::Gui("lobby.title.text", title));
}

void DemoSession::ShowStatus(const std::string& text)
{
    link.Send(ServerPackets::Gui("lobby.status.text", text));
}

OutPacket DemoSession::ChatLinePacket(const Lobby::ChatLine& line)
{
    return ServerPackets::Gui(LineKey(line.seq), ValueMap { { "type", "Text" }, { "text", line.text } });
}

void DemoSession::ShowChatLine(const Lobby::ChatLine& line, const OutPacket& created)
{
    if (screen != Screen::Lobby)
        return;
    AddChatLine(line, created);
    if (MentionsMe(line))
        link.Send(ServerPackets::Notification(T(Text::Mentioned), line.text, 0));
}

bool DemoSession::MentionsMe(const Lobby::ChatLine& line) const
{
    if (line.from == 0 || line.from == id || name.empty())
        return false;
    auto isWordByte = [](char c) {
        auto b = static_cast<unsigned char>(c);
        return std::isalnum(b) || b >= 0x80 || c == '_' || c == '-';
    };
    // The speaker's name and ": " come first; only what was said counts.
    const size_t said = line.text.find(": ");
    for (size_t at = line.text.find(name, said == std::string::npos ? 0 : said + 2); at != std::string::npos;
         at = line.text.find(name, at + 1)) {
        const size_t end = at + name.size();
        if ((at == 0 || !isWordByte(line.text[at - 1])) && (end == line.text.size() || !isWordByte(line.text[end])))
            return true;
    }
    return false;
}

void DemoSession::AddChatLine(const Lobby::ChatLine& line, const OutPacket& created)
{
    link.Send(created);
    shownLines.push_back(line.seq);
    while (shownLines.size() > Lobby::historyLines) {
        link.Send(ServerPackets::Destroy(LineKey(shownLines.front())));
        shownLines.pop_front();
    }
}

void DemoSession::ShowRound(int32_t percent, int32_t secondsLeft)
{
    if (screen != Screen::Lobby)
        return;
    link.Send(ServerPackets::Gui("lobby.round.value", percent));
    if (secondsLeft != lastSecondsShown) {
        lastSecondsShown = secondsLeft;
        link.Send(ServerPackets::Gui(
            "lobby.round.text", T(Text::NextRoll) + " " + std::to_string(secondsLeft) + " " + T(Text::Seconds)));
    }
}

std::string DemoSession::SettleBet(int roll)
{
    if (screen != Screen::Lobby || bet <= 0)
        return {};
    bool win = roll >= 4;
    score += win ? bet : -bet;
    ShowTitle();
    world.UpdateLabel(*this);
    return name + (win ? " wins " : " loses ") + std::to_string(bet) + ".";
}

void DemoSession::ShowSettings()
{
    settingsOpen = true;
    ValueMap scales { { "1", T(Text::ScaleNormal) } };
    if (ScaleFits(2))
        scales.Put("2", T(Text::ScaleLarge));
    // Hung from the top of the open part of the screen: its drop-downs stay where they are
    // whatever the length of the text below them.
    ValueMap menu {
        { "type", "Menu" },
        { "width", std::min(Width() - 2 * Margin(), 800.0f) },
        { "align", "t" },
        { "y", -(Layout().OpenTop() + Layout().gap) },
        { "text", T(Text::SettingsTitle) },
        { "back", 1 },
        { "scale", ValueMap { { "type", "Dropdown" }, { "list", scales }, { "sel", std::to_string(canvas) } } },
        { "sounds",
            ValueMap { { "type", "Dropdown" },
                { "list",
                    ValueMap {
                        { "100", T(Text::SoundsOn) }, { "30", T(Text::SoundsQuiet) }, { "0", T(Text::SoundsOff) } } },
                { "sel", std::to_string(sounds) } } },
        { "more", More() },
        // The long text scrolls in a panel that ends above the screen's bottom edge.
        { "about",
            ValueMap { { "type", "Fit" }, { "height", static_cast<int32_t>(std::max(AboutRoom(), 200.0f)) },
                { "text", ValueMap { { "type", "Text" }, { "text", T(Text::About) } } } } },
    };
    link.Send(ServerPackets::Gui("settings", menu));
}

ValueMap DemoSession::More() const
{
    // As tall as the lobby's own buttons, so that the text below keeps its room on a short
    // screen; the row shares its width out among the buttons it holds.
    ValueMap row { { "type", "Row" }, { "height", Layout().field } };
    if (room.assetPort != 0)
        row.Put("help", ValueMap { { "type", "Button" }, { "text", T(Text::Help) } });
    if (room.otherRoomPort != 0)
        row.Put("room",
            ValueMap { { "type", "Button" }, { "text", T(room.number == 1 ? Text::SecondRoom : Text::LobbyTitle) } });
    row.Put("reload", ValueMap { { "type", "Button" }, { "text", T(Text::Reload) } });
    return row;
}

// The height left to the settings menu's text under its header, drop-downs and buttons (the
// menu's paddings of 24 and 32 units, a 104-unit header, two 140-unit drop-downs and the row of
// buttons, 24 apart), down to the margin above the screen's bottom edge.
float DemoSession::AboutRoom() const
{
    const LobbyLayout L = Layout();
    const float top = L.OpenTop() + L.gap;
    return Height() - L.margin - top - (24 + 104 + 24 + 140 + 24 + 140 + 24 + L.field + 24 + 32);
}

void DemoSession::CloseSettings()
{
    if (!settingsOpen)
        return;
    settingsOpen = false;
    link.Send(ServerPackets::Destroy("settings"));
}

void DemoSession::ShowCard(const DemoSession& about)
{
    CloseMenu(emotesOpen, "emotes");
    const LobbyLayout L = Layout();
    cardOpen = true;
    ValueMap card {
        { "type", "Menu" },
        { "width", std::min(Width() - 2 * Margin(), 700.0f) },
        { "align", "t" },
        { "y", -(L.OpenTop() + L.gap) },
        { "text", about.Name() },
        { "face", ValueMap { { "type", "Image" }, { "image", AvatarPicture(about.Avatar()) } } },
        { "about",
            ValueMap { { "type", "Text" },
                { "text",
                    T(Text::CardScore) + ": " + std::to_string(about.Score()) + " · " + T(Text::Bet) + ": "
                        + std::to_string(about.Bet()) } } },
    };
    link.Send(ServerPackets::Gui("card", card));
    ServerLog::Info("Card " + std::to_string(id) + " " + std::to_string(about.Id()));
}

void DemoSession::ShowEmotes()
{
    CloseMenu(cardOpen, "card");
    const LobbyLayout L = Layout();
    emotesOpen = true;
    ValueMap menu {
        { "type", "Menu" },
        { "width", std::min(Width() - 2 * Margin(), 700.0f) },
        { "align", "t" },
        { "y", -(L.OpenTop() + L.gap) },
        { "text", T(Text::Emotes) },
        { "wave", ValueMap { { "type", "Button" }, { "text", T(Text::EmoteWave) } } },
        { "dance", ValueMap { { "type", "Button" }, { "text", T(Text::EmoteDance) } } },
    };
    link.Send(ServerPackets::Gui("emotes", menu));
    ServerLog::Info("Emotes " + std::to_string(id));
}

void DemoSession::CloseMenu(bool& open, const char* path)
{
    if (!open)
        return;
    open = false;
    link.Send(ServerPackets::Destroy(path));
}

void DemoSession::LeaveLobby()
{
    CloseSettings();
    CloseMenu(cardOpen, "card");
    CloseMenu(emotesOpen, "emotes");
    world.Leave(*this, true);
    if (lobby.Has(*this)) {
        lobby.Leave(*this);
        lobby.Say(name + " left.");
    }
    link.Send(ServerPackets::Destroy("lobby"));
    shownLines.clear();
    screen = Screen::Login;
}

} // namespace norvash::demo
