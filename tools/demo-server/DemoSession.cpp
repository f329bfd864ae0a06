#include "tools/demo-server/DemoSession.h"

#include "net/PacketType.h"
#include "tools/demo-server/ServerLog.h"
#include "tools/demo-server/ServerPackets.h"

#include <algorithm>
#include <charconv>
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

} // namespace

DemoSession::DemoSession(uint32_t id, BaseConnection& link, Lobby& lobby)
    : id(id)
    , link(link)
    , lobby(lobby)
{ }

DemoSession::~DemoSession()
{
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
        ServerLog::Info("Mic " + std::to_string(id) + " " + std::to_string(packet.Available()) + " samples");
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

    // Sprites at their pixel size, smoothed.
    link.Send(ServerPackets::Init(16.0f, true));
    link.Send(ServerPackets::WatchKey("Return", true));
    link.Send(ServerPackets::WatchKey("Escape", true));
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
    } else if (key == "Escape" && screen == Screen::Lobby)
        settingsOpen ? CloseSettings() : ShowSettings();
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
        lobby.Say(name + " waves at everyone.");
    } else if (path == "lobby.leave.ok") {
        LeaveLobby();
        ShowLogin();
    } else if (path == "settings.scale.sel") {
        auto v = ParseInt(value.ToString());
        if (!v || !ScaleFits(*v))
            return;
        canvas = *v;
        link.Send(ServerPackets::Pref("canvas", canvas));
        // The canvas is measured anew in the client's units: lay both screens out again.
        ShowLobby();
        ShowSettings();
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

// The lobby is laid out for the client's screen in canvas units: a header with the avatar and
// the title, the chat list taking what room is left, and below it, from the bottom up, the
// buttons, a status line, the bet, the round's bar and the chat input. The heights are those
// of the templates (140 for inputs, numbers and buttons, 72 for bars, 64 for a line of text).
void DemoSession::ShowLobby()
{
    const float W = Width(), H = Height(), m = Margin();
    const float avatarSize = 128.0f, field = 140.0f, bar = 72.0f, line = 64.0f, gap = 16.0f;
    const float buttonWidth = (W - 4 * m) / 3;
    const float statusY = m + field + gap;
    const float betY = statusY + line + gap;
    const float roundY = betY + field + gap;
    const float sayY = roundY + bar + gap;
    const float chatTop = 2 * m + avatarSize;
    const float chatHeight = std::max(H - chatTop - (sayY + field + gap), 120.0f);

    ValueMap panel {
        { "type", "Panel" },
        { "align", "lt" },
        { "width", 0.0f },
        { "height", 0.0f },
        { "image", "lobby.png" },
        { "me",
            ValueMap {
                { "type", "Image" }, { "align", "lt" }, { "x", m }, { "y", -m }, { "image", AvatarPicture(avatar) } } },
        { "title",
            ValueMap { { "type", "Text" }, { "align", "lt" }, { "x", 2 * m + avatarSize }, { "y", -(m + 32.0f) },
                { "width", W - 3 * m - avatarSize } } },
        { "chat",
            ValueMap { { "type", "List" }, { "align", "t" }, { "y", -chatTop }, { "width", -2 * m },
                { "height", chatHeight } } },
        { "say",
            ValueMap { { "type", "Input" }, { "align", "b" }, { "y", sayY }, { "width", -2 * m },
                { "placeholder", T(Text::SayPlaceholder) }, { "focus", 1 } } },
        { "round",
            ValueMap { { "type", "Progress" }, { "align", "b" }, { "y", roundY }, { "width", -2 * m },
                { "image", "bar-back.png" }, { "bar", "bar-fill.png" }, { "value", lobby.RoundPercent() } } },
        { "bet",
            ValueMap { { "type", "Number" }, { "align", "b" }, { "y", betY }, { "min", "1" }, { "max", "100" },
                { "text", std::to_string(bet) } } },
        { "status",
            ValueMap { { "type", "Text" }, { "align", "b" }, { "y", statusY }, { "width", -2 * m },
                { "text", T(Text::BetSet) + " " + std::to_string(bet) } } },
        { "settings",
            ValueMap { { "type", "Button" }, { "align", "lb" }, { "x", m }, { "y", m }, { "width", buttonWidth },
                { "text", T(Text::Settings) } } },
        { "wave",
            ValueMap { { "type", "Button" }, { "align", "b" }, { "y", m }, { "width", buttonWidth },
                { "text", T(Text::Wave) } } },
        { "leave",
            ValueMap { { "type", "Button" }, { "align", "rb" }, { "x", -m }, { "y", m }, { "width", buttonWidth },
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
    return name + (win ? " wins " : " loses ") + std::to_string(bet) + ".";
}

void DemoSession::ShowSettings()
{
    settingsOpen = true;
    ValueMap scales { { "1", T(Text::ScaleNormal) } };
    if (ScaleFits(2))
        scales.Put("2", T(Text::ScaleLarge));
    ValueMap menu {
        { "type", "Menu" },
        { "width", std::min(Width() - 2 * Margin(), 800.0f) },
        { "align", "c" },
        { "text", T(Text::SettingsTitle) },
        { "back", 1 },
        { "scale", ValueMap { { "type", "Dropdown" }, { "list", scales }, { "sel", std::to_string(canvas) } } },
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

void DemoSession::LeaveLobby()
{
    CloseSettings();
    if (lobby.Has(*this)) {
        lobby.Leave(*this);
        lobby.Say(name + " left.");
    }
    link.Send(ServerPackets::Destroy("lobby"));
    shownLines.clear();
    screen = Screen::Login;
}

} // namespace norvash::demo
