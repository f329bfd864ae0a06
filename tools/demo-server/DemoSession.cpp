#include "tools/demo-server/DemoSession.h"

#include "net/PacketType.h"
#include "tools/demo-server/ServerLog.h"
#include "tools/demo-server/ServerPackets.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>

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

std::string LineKey(uint32_t seq) { return "lobby.chat.m" + std::to_string(seq); }

} // namespace

DemoSession::DemoSession(uint32_t id, BaseConnection& link, Lobby& lobby) : id(id), link(link), lobby(lobby) {}

DemoSession::~DemoSession()
{
    if (lobby.Has(*this)) {
        lobby.Leave(*this);
        lobby.Say(name + " left.");
    }
}

float DemoSession::Width() const { return static_cast<float>(screenWidth) / static_cast<float>(canvas); }
float DemoSession::Height() const { return static_cast<float>(screenHeight) / static_cast<float>(canvas); }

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
        ServerLog::Info("Ignored " + std::to_string(id) + " type " + std::to_string(packet.GetType()) + " " +
                        std::to_string(packet.GetLength()));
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
    canvas = std::clamp(IntOr(init, "canvas", 1), 1, 8);

    // Sprites at their pixel size, smoothed.
    link.Send(ServerPackets::Init(16.0f, true));
    link.Send(ServerPackets::WatchKey("Return", true));
    link.Send(ServerPackets::WatchKey("Escape", true));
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
    // The one value that must never reach the log.
    std::string shown = path == "login.pass.text" ? std::string("<hidden>") : value.ToString();
    ServerLog::Info("Report " + std::to_string(id) + " " + path + " " + shown);
    OnReport(path, value);
}

void DemoSession::OnKey(InPacket& packet)
{
    std::string key = packet.readString();
    bool down = packet.GetReader().ReadByte() != 0;
    ServerLog::Info("Key " + std::to_string(id) + " " + key + " " + (down ? "1" : "0"));
    if (down)
        OnKeyDown(key);
}

void DemoSession::OnKeyDown(const std::string& key)
{
    if (key == "Return" && screen == Screen::Login)
        TryPlay();
    else if (key == "Escape" && screen == Screen::Lobby)
        settingsOpen ? CloseSettings() : ShowSettings();
}

void DemoSession::OnReport(const std::string& path, const Value& value)
{
    if (screen == Screen::Login) {
        if (path == "login.name.text")
            name = CleanText(value.ToString(), 24);
        else if (path == "login.pass.text")
            passwordTyped = !value.ToString().empty();
        else if (path == "login.avatar.sel") {
            const std::string& key = value.ToString();
            if (std::find(std::begin(avatarKeys), std::end(avatarKeys), key) != std::end(avatarKeys))
                avatar = key;
        } else if (path == "login.play.ok")
            TryPlay();
        else if (path == "login.play.long")
            link.Send(ServerPackets::Gui("login.hello.text", T(Text::LoginHint)));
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
        link.Send(ServerPackets::Gui("lobby.say.text", ""));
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
        if (!v || (*v != 1 && *v != 2))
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
    float w = std::min(Width() - 80.0f, 900.0f);
    ValueMap avatars;
    for (size_t i = 0; i < std::size(avatarKeys); ++i)
        avatars.Put(avatarKeys[i], "avatars.spr:" + std::to_string(i));
    ValueMap login {
        {"type", "Menu"},
        {"width", w},
        {"align", "c"},
        {"text", T(Text::Greeting)},
        {"hello", ValueMap {{"type", "Text"}, {"text", T(Text::LoginHint)}}},
        {"name", ValueMap {{"type", "Input"}, {"placeholder", T(Text::NamePlaceholder)}, {"text", name}}},
        {"pass", ValueMap {{"type", "Input"}, {"placeholder", T(Text::PasswordPlaceholder)}, {"hide", 1}}},
        {"avatar", ValueMap {{"type", "ImageDropdown"}, {"images", avatars}, {"sel", avatar}}},
        {"play", ValueMap {{"type", "Button"}, {"text", T(Text::Play)}}},
    };
    link.Send(ServerPackets::Gui("login", login));
}

void DemoSession::TryPlay()
{
    if (name.empty()) {
        // Just above the button: the hint, the two inputs and the drop-down come first.
        ValueMap error {{"type", "Text"}, {"text", T(Text::NameMissing)}, {"color", "#ff6b6b"}};
        link.Send(ServerPackets::Gui("login.error", error, 4));
        return;
    }
    link.Send(ServerPackets::Destroy("login"));
    screen = Screen::Lobby;
    ShowLobby();
    lobby.Join(*this);
    lobby.Say(name + " joined.");
}

void DemoSession::ShowLobby()
{
    const float W = Width(), H = Height();
    const float m = 40.0f;
    const float row = 130.0f;
    const float chatTop = m + 170.0f;
    const float chatHeight = std::max(H - chatTop - 5 * row - 2 * m, 200.0f);
    float y = chatTop + chatHeight + 20.0f;
    auto at = [](float yDown) { return -yDown; };
    const float buttonWidth = (W - 4 * m) / 3;

    ValueMap panel {
        {"type", "Panel"},
        {"align", "lt"},
        {"width", 0.0f},
        {"height", 0.0f},
        {"image", "lobby.png"},
        {"me", ValueMap {{"type", "Image"}, {"align", "lt"}, {"x", m}, {"y", at(m)}, {"image", AvatarPicture(avatar)}}},
        {"title", ValueMap {{"type", "Text"}, {"align", "t"}, {"y", at(m + 30.0f)}, {"width", -2 * m - 300.0f}}},
        {"chat", ValueMap {{"type", "List"}, {"align", "t"}, {"y", at(chatTop)}, {"width", -2 * m}, {"height", chatHeight}}},
        {"say", ValueMap {{"type", "Input"}, {"align", "t"}, {"y", at(y)}, {"width", -2 * m}, {"placeholder", T(Text::SayPlaceholder)}}},
    };
    y += row;
    panel.Put("round", ValueMap {{"type", "Progress"}, {"align", "t"}, {"y", at(y)}, {"width", -2 * m},
                                 {"image", "bar-back.png"}, {"bar", "bar-fill.png"}, {"value", lobby.RoundPercent()}});
    y += row;
    panel.Put("betText", ValueMap {{"type", "Text"}, {"align", "lt"}, {"x", m}, {"y", at(y + 20.0f)}, {"text", T(Text::Bet)}});
    panel.Put("bet", ValueMap {{"type", "Number"}, {"align", "t"}, {"y", at(y)}, {"min", "1"}, {"max", "100"},
                               {"text", std::to_string(bet)}});
    y += row;
    panel.Put("status", ValueMap {{"type", "Text"}, {"align", "t"}, {"y", at(y)}, {"width", -2 * m}, {"text", ""}});
    panel.Put("settings", ValueMap {{"type", "Button"}, {"align", "lb"}, {"x", m}, {"y", m}, {"width", buttonWidth},
                                    {"text", T(Text::Settings)}});
    panel.Put("wave", ValueMap {{"type", "Button"}, {"align", "b"}, {"y", m}, {"width", buttonWidth}, {"text", T(Text::Wave)}});
    panel.Put("leave", ValueMap {{"type", "Button"}, {"align", "rb"}, {"x", -m}, {"y", m}, {"width", buttonWidth},
                                 {"text", T(Text::Leave)}});
    link.Send(ServerPackets::Gui("lobby", panel));
    lastSecondsShown = -1;
    ShowTitle();

    // The new chat list is empty: show it what the lobby remembers.
    shownLines.clear();
    for (const auto& line : lobby.History())
        ShowChatLine(line);
    ShowRound(lobby.RoundPercent(), lobby.SecondsLeft());
}

void DemoSession::ShowTitle()
{
    link.Send(ServerPackets::Gui("lobby.title.text", T(Text::LobbyTitle) + ": " + name + " · " + std::to_string(score)));
}

void DemoSession::ShowStatus(const std::string& text) { link.Send(ServerPackets::Gui("lobby.status.text", text)); }

void DemoSession::ShowChatLine(const Lobby::ChatLine& line)
{
    if (screen != Screen::Lobby)
        return;
    link.Send(ServerPackets::Gui(LineKey(line.seq), ValueMap {{"type", "Text"}, {"text", line.text}}));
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
    ValueMap scales {{"1", T(Text::ScaleNormal)}, {"2", T(Text::ScaleLarge)}};
    ValueMap menu {
        {"type", "Menu"},
        {"width", std::min(Width() - 80.0f, 800.0f)},
        {"align", "c"},
        {"text", T(Text::SettingsTitle)},
        {"back", 1},
        {"scale", ValueMap {{"type", "Dropdown"}, {"list", scales}, {"sel", std::to_string(canvas)}}},
        {"about", ValueMap {{"type", "Text"}, {"text", T(Text::About)}}},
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
