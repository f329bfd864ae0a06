#include "tools/demo-server/DemoSession.h"

#include "net/PacketType.h"
#include "tools/demo-server/ServerLog.h"
#include "tools/demo-server/ServerPackets.h"

#include <algorithm>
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
    if (s.size() > maxBytes) {
        size_t cut = maxBytes;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
            --cut;
        s.resize(cut);
    }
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

// The lobby's GUI over the world, in canvas units: a band along the top with the avatar, the
// title and the status line, the chat list under it, and rows along the bottom edge: the
// buttons, the round's bar, the bet (with the "Mic" button beside it where there is room) and
// the chat input. Bottom rows are given by the distance of their lower edge from the bottom of
// the screen. The heights are those of the templates (140 for inputs, numbers and buttons, 72
// for bars, 64 for a line of text, 492 the width of a number).
struct Layout {
    static constexpr float avatarSize = 128, field = 140, bar = 72, line = 64, gap = 16, number = 492;
    float W, H, m;
    float band, chatHeight, buttonsY, roundY, betY, sayY, micWidth;
    bool micBesideBet;

    Layout(float width, float height, float margin)
        : W(width)
        , H(height)
        , m(margin)
    {
        band = 2 * m + avatarSize;
        chatHeight = std::clamp(H * 0.12f, 120.0f, 280.0f);
        buttonsY = m;
        roundY = buttonsY + field + gap;
        betY = roundY + bar + gap;
        sayY = betY + field + gap;
        micBesideBet = W - 3 * m - number >= 180;
        micWidth = micBesideBet ? std::min(W - 3 * m - number, 360.0f) : 180.0f;
    }
    // The top of the open part of the screen, and its bottom, from the top edge.
    float OpenTop() const { return band + gap + chatHeight + gap; }
    float OpenBottom() const { return H - (sayY + field + gap); }
    // The anchored y of a node hung from the band's top edge whose lower edge lies bottom
    // above the screen's bottom edge.
    float FromBottom(float bottom, float height) const { return -(H - bottom - height); }
};

} // namespace

DemoSession::DemoSession(uint32_t id, BaseConnection& link, Lobby& lobby, World& world)
    : id(id)
    , link(link)
    , lobby(lobby)
    , world(world)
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
        lobby.Say(name + ": " + said);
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
    screen = Screen::Lobby;
    ShowLobby();
    lobby.Join(*this);
    world.Join(*this);
    lobby.Say(name + " joined.");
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

// The lobby's GUI lies over the world: see Layout. Its top node is the band along the top,
// tinted see-through, and every other node hangs from it, placed by its distance from the top
// edge, so that no GUI covers the middle of the screen and presses there reach the world.
void DemoSession::ShowLobby()
{
    const Layout L(Width(), Height(), Margin());
    const float m = L.m, W = L.W;
    const float buttonWidth = (W - 4 * m) / 3;
    const float textWidth = W - 3 * m - Layout::avatarSize;
    const float sayWidth = L.micBesideBet ? W - 2 * m : W - 3 * m - L.micWidth;
    const float micY = L.micBesideBet ? L.betY : L.sayY;

    ValueMap panel {
        { "type", "Panel" },
        { "align", "t" },
        { "width", 0.0f },
        { "height", L.band },
        { "image", "hud.png" },
        { "me",
            ValueMap {
                { "type", "Image" }, { "align", "lt" }, { "x", m }, { "y", -m }, { "image", AvatarPicture(avatar) } } },
        { "title",
            ValueMap { { "type", "Text" }, { "align", "lt" }, { "x", 2 * m + Layout::avatarSize }, { "y", -m },
                { "width", textWidth } } },
        { "status",
            ValueMap { { "type", "Text" }, { "align", "lt" }, { "x", 2 * m + Layout::avatarSize },
                { "y", -(m + Layout::line) }, { "width", textWidth }, { "text", T(Text::WalkHint) } } },
        { "chat",
            ValueMap { { "type", "List" }, { "align", "t" }, { "y", -(L.band + Layout::gap) }, { "width", -2 * m },
                { "height", L.chatHeight } } },
        { "say",
            ValueMap { { "type", "Input" }, { "align", "lt" }, { "x", m }, { "y", L.FromBottom(L.sayY, Layout::field) },
                { "width", sayWidth }, { "placeholder", T(Text::SayPlaceholder) }, { "focus", 1 } } },
        { "bet",
            ValueMap { { "type", "Number" }, { "align", "lt" }, { "x", m },
                { "y", L.FromBottom(L.betY, Layout::field) }, { "min", "1" }, { "max", "100" },
                { "text", std::to_string(bet) } } },
        // Held to record a voice clip for everyone else; the client sends it as a mic message.
        { "Mic",
            ValueMap { { "type", "Button" }, { "align", "rt" }, { "x", -m }, { "y", L.FromBottom(micY, Layout::field) },
                { "width", L.micWidth }, { "text", T(Text::Mic) } } },
        { "round",
            ValueMap { { "type", "Progress" }, { "align", "t" }, { "y", L.FromBottom(L.roundY, Layout::bar) },
                { "width", -2 * m }, { "image", "bar-back.png" }, { "bar", "bar-fill.png" },
                { "value", lobby.RoundPercent() } } },
        { "settings",
            ValueMap { { "type", "Button" }, { "align", "lt" }, { "x", m },
                { "y", L.FromBottom(L.buttonsY, Layout::field) }, { "width", buttonWidth },
                { "text", T(Text::Settings) } } },
        { "wave",
            ValueMap { { "type", "Button" }, { "align", "t" }, { "y", L.FromBottom(L.buttonsY, Layout::field) },
                { "width", buttonWidth }, { "text", T(Text::Wave) } } },
        { "leave",
            ValueMap { { "type", "Button" }, { "align", "rt" }, { "x", -m },
                { "y", L.FromBottom(L.buttonsY, Layout::field) }, { "width", buttonWidth },
                { "text", T(Text::Leave) } } },
    };
    link.Send(ServerPackets::Gui("lobby", panel));
    lastSecondsShown = -1;
    ShowTitle();

    // The new chat list is empty: show it what the lobby remembers.
    shownLines.clear();
    for (const auto& chatLine : lobby.History())
        ShowChatLine(chatLine, ChatLinePacket(chatLine));
    ShowRound(lobby.RoundPercent(), lobby.SecondsLeft());
}

float DemoSession::CameraLift() const
{
    const Layout L(Width(), Height(), Margin());
    // In screen pixels from the top edge: the feet low in the open part of the screen, so that
    // the label above the avatar fits, but above the fading line at 51 % of the height.
    const float scale = static_cast<float>(canvas);
    const float top = L.OpenTop() * scale, bottom = L.OpenBottom() * scale;
    const float screen = static_cast<float>(screenHeight);
    float feet = std::min(top + 0.75f * std::max(bottom - top, 0.0f), 0.51f * screen - 12);
    // One world unit is 16 screen pixels per step of the client's "camera" zoom.
    return (feet - screen / 2) / (16.0f * static_cast<float>(cameraZoom));
}

void DemoSession::ShowTitle()
{
    link.Send(
        ServerPackets::Gui("lobby.title.text", T(Text::LobbyTitle) + ": " + name + " · " + std::to_string(score)));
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
        link.Send(ServerPackets::Gui("lobby.round.text", T(Text::NextRoll) + " " + std::to_string(secondsLeft) + " s"));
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
        { "y", -Layout(Width(), Height(), Margin()).OpenTop() },
        { "text", T(Text::SettingsTitle) },
        { "back", 1 },
        { "scale", ValueMap { { "type", "Dropdown" }, { "list", scales }, { "sel", std::to_string(canvas) } } },
        { "sounds",
            ValueMap { { "type", "Dropdown" },
                { "list",
                    ValueMap {
                        { "100", T(Text::SoundsOn) }, { "30", T(Text::SoundsQuiet) }, { "0", T(Text::SoundsOff) } } },
                { "sel", std::to_string(sounds) } } },
        { "about", ValueMap { { "type", "Text" }, { "text", T(Text::About) } } },
    };
    link.Send(ServerPackets::Gui("settings", menu));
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
    const Layout L(Width(), Height(), Margin());
    cardOpen = true;
    ValueMap card {
        { "type", "Menu" },
        { "width", std::min(Width() - 2 * Margin(), 700.0f) },
        { "align", "t" },
        { "y", -L.OpenTop() },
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
    const Layout L(Width(), Height(), Margin());
    emotesOpen = true;
    ValueMap menu {
        { "type", "Menu" },
        { "width", std::min(Width() - 2 * Margin(), 700.0f) },
        { "align", "t" },
        { "y", -L.OpenTop() },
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
