/*
 * Plays the demo through its protocol, from the init message to the lobby, and checks what the
 * server sends back and logs. Each test sends reports as a client would, pumps until the awaited
 * message is there, and then looks at the recorded messages. Clear() is used before a step whose
 * answer has the same path as an older message, as the wait would otherwise end at once. Where
 * nothing should happen there is nothing to wait for, so a fixed number of steps is run instead.
 */
#include "net/PacketType.h"
#include "tests/tools/demo-server/DemoServerFixture.h"
#include "tools/demo-server/DemoTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

namespace norvash::demo::test {
namespace {

// Keeps the map's own order and any repeated key, so a comparison checks the order as well as the
// names.
std::vector<std::string> Keys(const ValueMap& map)
{
    std::vector<std::string> keys;
    for (const auto& e : map)
        keys.push_back(e.key);
    return keys;
}

using DemoSessionTest = DemoServerFixture;

TEST_F(DemoSessionTest, InitIsAnsweredWithSpriteSettingsWatchedKeysAndTheLoginMenuInTheClientsLanguage)
{
    // 7 stands for a language without texts of its own; the last check of this test expects the
    // greeting of language 0 for it.
    for (int32_t lang : { 0, 1, 2, 7 }) {
        SCOPED_TRACE(lang);
        auto c = Connect();
        c->SendInit(lang, 720, 1280);
        ASSERT_TRUE(PumpUntil([&] { return c->LastGui("login") != nullptr; }));

        // A reference into messages, good only as long as the client is not pumped again.
        const auto& first = c->messages.at(0);
        ASSERT_EQ(first.type, PacketType::init);
        // Four bytes of a float and one more byte.
        ASSERT_EQ(first.payload.size(), 5u);
        // The float comes lowest byte first: 16.0 is 0x41800000, sent as 00 00 80 41. The top byte
        // is widened before the shift because a byte of 128 or more, shifted by 24 as an int,
        // would reach the sign bit.
        EXPECT_EQ(std::bit_cast<float>(uint32_t(first.payload[0] | first.payload[1] << 8 | first.payload[2] << 16
                      | uint32_t(first.payload[3]) << 24)),
            16.0f);
        EXPECT_EQ(first.payload[4], 1);
        // Only messages with the flag set count as watched.
        std::vector<std::string> watched;
        for (const auto& m : c->messages)
            if (m.type == PacketType::key && m.index == 1)
                watched.push_back(m.path);
        EXPECT_EQ(watched, (std::vector<std::string> { "Return", "Escape" }));

        const auto* login = c->LastGui("login");
        // The menu was sent without an index; -1 is the value that Message starts with.
        EXPECT_EQ(login->index, -1);
        const auto& menu = login->value.As<ValueMap>();
        // The creation map is applied in its order: placement first, then the children.
        EXPECT_EQ(Keys(menu),
            (std::vector<std::string> { "type", "width", "align", "text", "hello", "name", "pass", "avatar", "play" }));
        EXPECT_EQ(menu.Get("type").As<std::string>(), "Menu");
        EXPECT_EQ(menu.Get("width").As<float>(), 680.0f); // the screen's width less the margins
        EXPECT_EQ(menu.Get("text").As<std::string>(), DemoTexts::Get(lang, DemoTexts::Id::Greeting));
        EXPECT_TRUE(menu.Get("pass").As<ValueMap>().Contains("hide"));
        const auto& avatar = menu.Get("avatar").As<ValueMap>();
        EXPECT_EQ(avatar.Get("type").As<std::string>(), "ImageDropdown");
        EXPECT_EQ(avatar.Get("images").As<ValueMap>().Get("owl").As<std::string>(), "avatars.spr:1");
        EXPECT_EQ(avatar.Get("sel").As<std::string>(), "fox");
    }
    // Makes sure the greeting check in the loop can tell the languages apart.
    EXPECT_NE(DemoTexts::Get(1, DemoTexts::Id::Greeting), DemoTexts::Get(0, DemoTexts::Id::Greeting));
    EXPECT_EQ(DemoTexts::Get(7, DemoTexts::Id::Greeting), DemoTexts::Get(0, DemoTexts::Id::Greeting));
}

TEST_F(DemoSessionTest, PlayNeedsANameAndThenOpensTheLobbyWithTheChosenAvatar)
{
    auto c = Connect();
    c->SendInit(0);
    ASSERT_TRUE(PumpUntil([&] { return c->LastGui("login") != nullptr; }));

    // No name has been given yet, so this must bring the error and not the lobby.
    c->Report("login.play.ok");
    ASSERT_TRUE(PumpUntil([&] { return c->LastGui("login.error") != nullptr; }));
    // The menu's children are hello 0, name 1, pass 2, avatar 3 and play 4, so an insertion at 4
    // pushes the button down by one.
    EXPECT_EQ(c->LastGui("login.error")->index, 4); // just above the button
    EXPECT_EQ(c->LastGui("lobby"), nullptr);

    // The spaces at the ends and the two control characters are dropped; the title and the chat
    // below show plain "Ann".
    c->Report("login.name.text", "  Ann\x01\x7F  ");
    c->Report("login.pass.text", "s3cret-words");
    c->Report("login.avatar.sel", "owl");
    c->Key("Return", true); // the watched key plays too
    ASSERT_TRUE(PumpUntil([&] { return c->LastGui("lobby") != nullptr; }));

    // The newest message for exactly "login". It has no value, which takes the menu away;
    // "login.error" is a different path and does not count.
    const auto* destroy = c->LastGui("login");
    EXPECT_FALSE(destroy->hasValue);
    const auto& lobby = c->LastGui("lobby")->value.As<ValueMap>();
    EXPECT_EQ(lobby.Get("type").As<std::string>(), "Panel");
    EXPECT_EQ(
        lobby.Get("face").As<ValueMap>().Get("me").As<ValueMap>().Get("image").As<std::string>(), "avatars.spr:1");
    for (const char* child : { "chat", "say", "round", "bet", "settings", "wave", "leave" })
        EXPECT_TRUE(lobby.Contains(child)) << child;
    // 100 is what a new player starts with; the bet test counts on from it.
    EXPECT_EQ(c->LastGui("lobby.title.text")->value.As<std::string>(), "Lobby: Ann · 100");
    EXPECT_EQ(ChatLines(*c), (std::vector<std::string> { "Ann joined." }));

    // Every report is logged, the password never.
    EXPECT_TRUE(Logged("Report 1 login.name.text "));
    EXPECT_TRUE(Logged("Report 1 login.pass.text <hidden>"));
    EXPECT_TRUE(Logged("Key 1 Return 1"));
    // Looks through the whole log, and for a piece of the password only, so a shortened copy on
    // some other line would be found too.
    for (const auto& line : log)
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

// Return in the name field is reported before the name itself, which the client sends when
// the field's editing ends; the name that follows still plays, anything else forgets it.
TEST_F(DemoSessionTest, ReturnBeforeTheNameArrivesPlaysWithTheNameThatFollows)
{
    auto c = Connect();
    c->SendInit(0);
    // Return comes while the name is empty and is remembered, but the avatar report after it
    // cancels that, so "Ann" does not start the game.
    c->Key("Return", true);
    c->Report("login.avatar.sel", "cat");
    c->Report("login.name.text", "Ann");
    // Empties the name again. With "Ann" still in place the second Return would play at once under
    // that name.
    c->Report("login.name.text", "");
    // Gives the server 20 steps in which it could wrongly open the lobby.
    Pump(
        *server, clients, [] { return false; }, 20);
    EXPECT_EQ(c->LastGui("lobby"), nullptr);
    c->Key("Return", true);
    c->Report("login.name.text", "Bea");
    ASSERT_TRUE(PumpUntil([&] { return c->LastGui("lobby") != nullptr; }));
    EXPECT_EQ(c->LastGui("lobby.title.text")->value.As<std::string>(), "Lobby: Bea · 100");
}

// The title fits the band beside the face: on a narrow screen the word "Lobby" goes first,
// then the name is cut short, between UTF-8 characters.
TEST_F(DemoSessionTest, TheTitleFitsTheBandOfANarrowScreen)
{
    struct Case {
        int32_t width, height;
        const char* name;
        const char* title;
    };
    // In the 540 wide rows "Lobby: Ann · 100" has 16 characters and fits, while "Lobby: Annabelle
    // · 100" with 22 does not and loses its first word. Both cut names end up at 16 again: nine
    // letters, the ellipsis and " · 100". For the Cyrillic name, ten letters, a hyphen and one
    // more letter make 23 bytes; another letter would make 25, over the limit of 24.
    const Case cases[] = {
        { 1080, 1920, "Maximilian-Alexander", "Lobby: Maximilian-Alexander · 100" },
        { 540, 960, "Ann", "Lobby: Ann · 100" },
        { 540, 960, "Annabelle", "Annabelle · 100" },
        { 540, 960, "Maximilian-Alexander", "Maximilia… · 100" },
        // Cut to 24 bytes at the login ("Александра-М"), then to nine letters here.
        { 540, 960, "Александра-Мария", "Александр… · 100" },
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        auto c = Connect();
        c->SendInit(0, t.width, t.height);
        ASSERT_TRUE(PumpUntil([&] { return c->LastGui("login") != nullptr; }));
        c->Report("login.name.text", t.name);
        c->Report("login.play.ok");
        ASSERT_TRUE(PumpUntil([&] { return c->LastGui("lobby.title.text") != nullptr; }));
        EXPECT_EQ(c->LastGui("lobby.title.text")->value.As<std::string>(), t.title);
    }
}

TEST_F(DemoSessionTest, ChatReachesEveryPlayerInTheLobbyAndClearsTheInput)
{
    auto ann = LoggedIn("Ann");
    auto bob = LoggedIn("Bob");
    // Drops the lines about joining, so the counts below start from zero.
    ann->Clear();
    bob->Clear();

    // The tab is removed and not turned into a space, hence "hellothere" below.
    ann->Report("lobby.say.text", "hello\tthere");
    ann->Report("lobby.say.text", "   "); // nothing to say
    ann->Report("lobby.say.text", std::string(300, 'x'));
    // Three reports but two lines, as the blank one is not passed on.
    ASSERT_TRUE(PumpUntil([&] { return ChatLines(*bob).size() == 2; }));
    EXPECT_EQ(ChatLines(*ann), ChatLines(*bob));
    EXPECT_EQ(ChatLines(*bob)[0], "Ann: hellothere");
    // 300 characters are cut to 200, not counting the "Ann: " in front.
    EXPECT_EQ(ChatLines(*bob)[1], "Ann: " + std::string(200, 'x'));
    // The empty text goes to the sender alone. Sent to Bob as well, it would wipe out what he is
    // typing.
    EXPECT_EQ(ann->LastGui("lobby.say.text")->value.As<std::string>(), "");
    EXPECT_EQ(bob->LastGui("lobby.say.text"), nullptr);

    // A player who joins later sees what was said; one who leaves is announced.
    auto cid = LoggedIn("Cid");
    EXPECT_EQ(ChatLines(*cid).size(), 5u); // Ann joined, Bob joined, two lines, Cid joined
    cid->Report("lobby.leave.ok");
    // Ann's list was cleared after Bob joined, so it holds her two lines, "Cid joined." and "Cid
    // left.".
    ASSERT_TRUE(PumpUntil([&] { return ChatLines(*ann).size() == 4; }));
    EXPECT_EQ(ChatLines(*ann).back(), "Cid left.");
    EXPECT_NE(cid->LastGui("login"), nullptr);
}

TEST_F(DemoSessionTest, TheRoundBarFillsOverTimeAndTheRollSettlesTheBet)
{
    auto c = LoggedIn("Ann");
    // Not a number, so the server answers with the bet that still stands, 10.
    c->Report("lobby.bet.text", "abc");
    ASSERT_TRUE(PumpUntil([&] { return c->LastGui("lobby.bet.text") != nullptr; }));
    EXPECT_EQ(c->LastGui("lobby.bet.text")->value.As<std::string>(), "10"); // put back
    c->Report("lobby.bet.text", "25");
    ASSERT_TRUE(PumpUntil([&] { return c->LastGui("lobby.status.text") != nullptr; }));
    EXPECT_EQ(c->LastGui("lobby.status.text")->value.As<std::string>(), "Your bet: 25");

    // From here on only the messages of the round itself are collected.
    c->Clear();
    // The clock has stood still during the login, so a whole round lies ahead. The extra 0.3 is
    // three steps of 0.1 and carries the time into the next round.
    Advance(Lobby::roundSeconds + Lobby::pauseSeconds + 0.3);
    std::vector<int32_t> fill;
    for (const auto* m : c->Gui("lobby.round.value"))
        fill.push_back(m->value.As<int32_t>());
    // Stops here if the bar moved too seldom; the lines below also need at least two entries.
    ASSERT_GE(fill.size(), 15u);
    // The last entry is left out because it is the fall back to 0.
    EXPECT_TRUE(std::is_sorted(fill.begin(), fill.end() - 1));
    EXPECT_EQ(fill[fill.size() - 2], 100); // full while the roll is shown
    EXPECT_EQ(fill.back(), 0); // then the next round begins

    auto lines = ChatLines(*c);
    ASSERT_EQ(lines.size(), 1u);
    // The roll may go either way, so the test accepts both and then holds the title to the same
    // outcome: 100 + 25 = 125 or 100 - 25 = 75.
    bool won = lines[0].find("Ann wins 25.") != std::string::npos;
    EXPECT_TRUE(won || lines[0].find("Ann loses 25.") != std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].rfind("Round 1: the die shows ", 0), 0u) << lines[0];
    EXPECT_EQ(c->LastGui("lobby.title.text")->value.As<std::string>(), won ? "Lobby: Ann · 125" : "Lobby: Ann · 75");
}

TEST_F(DemoSessionTest, SettingsMenuChangesTheCanvasScaleAndClosesByEveryWay)
{
    auto c = LoggedIn("Ann");
    c->Report("lobby.settings.ok");
    ASSERT_TRUE(PumpUntil([&] { return c->LastGui("settings") != nullptr; }));
    const auto& menu = c->LastGui("settings")->value.As<ValueMap>();
    EXPECT_EQ(menu.Get("type").As<std::string>(), "Menu");
    EXPECT_TRUE(menu.Contains("back"));
    EXPECT_EQ(menu.Get("scale").As<ValueMap>().Get("sel").As<std::string>(), "1");

    // The menu is sent a second time after the change; without this the wait would end on the
    // first copy.
    c->Clear();
    c->Report("settings.scale.sel", "2");
    ASSERT_TRUE(PumpUntil([&] { return c->LastGui("settings") != nullptr; }));
    const DemoClient::Message* pref = nullptr;
    // Ends with the last preference sent, if there is one.
    for (const auto& m : c->messages)
        if (m.type == PacketType::pref)
            pref = &m;
    ASSERT_NE(pref, nullptr);
    EXPECT_EQ(pref->path, "canvas");
    // The client reported the text "2", but the preference comes back as an integer.
    EXPECT_EQ(pref->value, Value(int32_t(2)));
    // Both screens are laid out again for the smaller canvas.
    EXPECT_NE(c->LastGui("lobby"), nullptr);
    EXPECT_EQ(
        c->LastGui("settings")->value.As<ValueMap>().Get("scale").As<ValueMap>().Get("sel").As<std::string>(), "2");

    struct Way {
        const char* name;
        std::function<void()> close;
    };
    // The menu is still open from the scale change above, so only the second and third way have to
    // open it first.
    bool open = true;
    for (const Way& way : { Way { "close", [&] { c->Report("settings.close"); } },
             Way { "back", [&] { c->Report("settings.back"); } }, Way { "Escape", [&] { c->Key("Escape", true); } } }) {
        SCOPED_TRACE(way.name);
        if (!open) {
            // The same key opens the menu from the lobby and closes it when it is open.
            c->Key("Escape", true); // opens
            ASSERT_TRUE(PumpUntil([&] { return c->LastGui("settings") && c->LastGui("settings")->hasValue; }));
        }
        open = false;
        // Removes the message that created the menu, so the next one for "settings" is its
        // removal.
        c->Clear();
        way.close();
        ASSERT_TRUE(PumpUntil([&] { return c->LastGui("settings") != nullptr; }));
        EXPECT_FALSE(c->LastGui("settings")->hasValue);
        c->Clear();
    }
}

// A scale is offered only where the lobby still fits; one stored on a larger screen is reset.
TEST_F(DemoSessionTest, OnlyScalesThatFitTheScreenAreOfferedOrKept)
{
    auto c = Connect();
    // The client brings along a scale of 2 saved earlier, which is too large for a screen 720
    // wide.
    c->SendInit(0, 720, 1280, ValueMap { { "canvas", int32_t(2) } });
    // Sent without waiting for the menus, as the server handles the reports in the order they
    // arrive.
    c->Report("login.name.text", "Ann");
    c->Report("login.play.ok");
    c->Report("lobby.settings.ok");
    ASSERT_TRUE(PumpUntil([&] { return c->LastGui("settings") != nullptr; }));
    const auto& scales
        = c->LastGui("settings")->value.As<ValueMap>().Get("scale").As<ValueMap>().Get("list").As<ValueMap>();
    EXPECT_EQ(Keys(scales), (std::vector<std::string> { "1" }));
    // Neither 2 nor 0 is on offer, so both must be ignored.
    c->Report("settings.scale.sel", "2");
    c->Report("settings.scale.sel", "0");
    Pump(
        *server, clients, [] { return false; }, 20);
    std::vector<Value> prefs;
    for (const auto& m : c->messages)
        if (m.type == PacketType::pref && m.path == "canvas")
            prefs.push_back(m.value);
    // Just one preference in all: the reset of the stored 2 to 1. A second entry would mean that
    // one of the two reports had got through.
    EXPECT_EQ(prefs, (std::vector<Value> { Value(int32_t(1)) }));
}

TEST_F(DemoSessionTest, HoldingWaveGreetsEveryoneAndAClickExplainsHow)
{
    auto c = LoggedIn("Ann");
    // The short click only sets the status text; the hold after it writes to the chat.
    c->Report("lobby.wave.ok");
    c->Report("lobby.wave.long");
    // Two lines: "Ann joined." from the login and the greeting.
    ASSERT_TRUE(PumpUntil([&] { return ChatLines(*c).size() == 2; }));
    EXPECT_EQ(ChatLines(*c).back(), "Ann waves at everyone.");
    EXPECT_EQ(c->LastGui("lobby.status.text")->value.As<std::string>(), DemoTexts::Get(0, DemoTexts::Id::WaveHint));
}

// Garbage from one client closes that client's link, says why in the log, and leaves the
// server and the other players as they were.
TEST_F(DemoSessionTest, BadInputClosesOnlyTheLinkThatSentIt)
{
    // With endStream the client also closes its sending side after the bytes, for input that is
    // only wrong because nothing follows.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool endStream;
        const char* reason;
    };
    // The header announces 0xFFFF = 65535 bytes, low byte first, and the resize adds that many, so
    // the frame is complete and only its size is wrong.
    std::vector<uint8_t> oversized { 0x2A, 0x04, 0xFF, 0xFF };
    oversized.resize(4 + 0xFFFF, 0);
    // A frame is the mark 0x2A, a type, a two-byte length and the payload. The key frame holds a
    // one-letter string and ends where the flag should be. The truncated one announces 0x10 = 16
    // bytes but brings 2, so the server would go on waiting if the stream did not end.
    const std::vector<Case> cases {
        { "bad mark", { 0x17, 0x01, 0x00, 0x00 }, false, "bad frame mark" },
        { "key without its flag", { 0x2A, 0x0D, 0x02, 0x00, 0x01, 'A' }, false, "bad message: " },
        { "value cut short", { 0x2A, 0x01, 0x05, 0x00, 0x01, 'x', 0x00, 0x01, 0x02 }, false, "bad message: " },
        { "init map cut short", { 0x2A, 0x00, 0x03, 0x00, 0x01, 0x00, 0x01 }, false, "bad message: " },
        { "oversized frame", oversized, false, "oversized frame: 65535" },
        { "truncated frame", { 0x2A, 0x01, 0x10, 0x00, 0x01, 'x' }, true, "truncated frame" },
    };
    auto ann = LoggedIn("Ann");
    // Ann has number 1. Each bad client gets the next one and none is used again, so the six cases
    // run from 2 to 7.
    uint32_t id = 2;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto bad = Connect();
        bad->SendInit(0);
        ASSERT_TRUE(PumpUntil([&] { return bad->LastGui("login") != nullptr; }));
        // Goes past Seal, which Send would have applied.
        bad->SendRaw(k.bytes);
        if (k.endStream)
            bad->ShutdownWrite();
        ASSERT_TRUE(PumpUntil([&] { return bad->Closed(); }));
        EXPECT_TRUE(Logged("Close " + std::to_string(id++) + " " + k.reason));
        // Takes the closed client out of the pumping; owned still keeps the object alive.
        std::erase(clients, bad);

        ann->Clear();
        // A chat line that makes the full trip shows that the server still works for Ann after
        // each case.
        ann->Report("lobby.say.text", k.name);
        ASSERT_TRUE(PumpUntil([&] { return !ChatLines(*ann).empty(); }));
        EXPECT_EQ(ChatLines(*ann)[0], std::string("Ann: ") + k.name);
    }
    // Only Ann is left, so the six closed links are no longer counted.
    EXPECT_EQ(server->ClientCount(), 1u);
}

TEST_F(DemoSessionTest, ReportsBeforeLoginAndUnknownReportsChangeNothing)
{
    auto c = Connect();
    // These three arrive before the init message, when the client has neither a name nor a place
    // in the lobby.
    c->Report("lobby.say.text", "too early");
    c->Report("nowhere.ok");
    c->Click(false, 5, 1.0f, 2.0f);
    c->SendInit(0);
    ASSERT_TRUE(PumpUntil([&] { return c->LastGui("login") != nullptr; }));
    // The settings menu is not open here, so no preference may follow.
    c->Report("settings.scale.sel", "2");
    // Not one of the avatars on offer; the choice stays at fox, whose picture is number 0 in the
    // sheet.
    c->Report("login.avatar.sel", "dragon");
    c->Report("login.name.text", "Ann");
    c->Report("login.play.ok");
    ASSERT_TRUE(PumpUntil([&] { return c->LastGui("lobby") != nullptr; }));
    EXPECT_EQ(c->LastGui("lobby")
                  ->value.As<ValueMap>()
                  .Get("face")
                  .As<ValueMap>()
                  .Get("me")
                  .As<ValueMap>()
                  .Get("image")
                  .As<std::string>(),
        "avatars.spr:0");
    for (const auto& m : c->messages)
        EXPECT_NE(m.type, PacketType::pref);
    // Client 1, no long press, object 5, point 1, 2: the click is logged although it has no
    // effect.
    EXPECT_TRUE(Logged("Click 1 0 5 1 2"));
    EXPECT_FALSE(Logged("Walk "));
    // A report that makes no sense at this point is still a well-formed message, so unlike broken
    // bytes it does not cost the client its link.
    EXPECT_FALSE(c->Closed());
}

} // namespace
} // namespace norvash::demo::test
