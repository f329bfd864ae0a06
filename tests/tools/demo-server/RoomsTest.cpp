// The messages of the lobby's menu and the chat that lead a player elsewhere: the help page
// (url), the other room (reconnect, with the player's name and avatar in pref messages), a
// reload of every asset (clearCache), and a notification when another player names you.
#include "net/PacketType.h"
#include "tests/tools/demo-server/DemoServerFixture.h"
#include "tools/demo-server/DemoTexts.h"
#include "tools/demo-server/ServerPackets.h"

#include <gtest/gtest.h>

namespace norvash::demo::test {
namespace {

// Every message a server sends, byte for byte: the frame header with its length still zero
// (the link fills it in), then the payload exactly as the client's dispatch reads it.
TEST(ServerPacketsTest, EveryMessageIsBuiltAsTheClientReadsIt)
{
    struct Case {
        const char* name;
        OutPacket packet;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        { "init", ServerPackets::Init(16.0f, true), { 0x2A, 0, 0, 0, 0x00, 0x00, 0x80, 0x41, 1 } },
        { "gui", ServerPackets::Gui("a.b", int32_t(5), 2), { 0x2A, 1, 0, 0, 3, 'a', '.', 'b', 2, 0, 0, 5, 0, 0, 0 } },
        { "gui destroy", ServerPackets::Destroy("a"), { 0x2A, 1, 0, 0, 1, 'a' } },
        { "clearCache", ServerPackets::ClearCache("av"), { 0x2A, 3, 0, 0, 2, 'a', 'v' } },
        { "clearCache all", ServerPackets::ClearCache(""), { 0x2A, 3, 0, 0, 0 } },
        { "mic", ServerPackets::Mic(std::vector<uint8_t> { 0x7F, 0x80 }), { 0x2A, 4, 0, 0, 0x7F, 0x80 } },
        { "setObject", ServerPackets::SetObject(7, ValueMap { { "i", int32_t(1) } }),
            { 0x2A, 5, 0, 0, 7, 0, 0, 0, 1, 'i', 0, 1, 0, 0, 0 } },
        { "setObject remove", ServerPackets::RemoveObject(0x01020304), { 0x2A, 5, 0, 0, 4, 3, 2, 1 } },
        { "notification", ServerPackets::Notification("T", "xy", -2),
            { 0x2A, 6, 0, 0, 1, 'T', 2, 'x', 'y', 0xFE, 0xFF, 0xFF, 0xFF } },
        { "objectVolume", ServerPackets::ObjectVolume(200), { 0x2A, 7, 0, 0, 200 } },
        { "pref", ServerPackets::Pref("k", "v"), { 0x2A, 12, 0, 0, 1, 'k', 2, 1, 'v' } },
        { "pref remove", ServerPackets::Pref("k", Value()), { 0x2A, 12, 0, 0, 1, 'k' } },
        { "key", ServerPackets::WatchKey("A", true), { 0x2A, 13, 0, 0, 1, 'A', 1 } },
        // The port's 16 bits as the client reads them, unsigned: every port up to 65535.
        { "reconnect", ServerPackets::Reconnect("h", 50000), { 0x2A, 14, 0, 0, 1, 'h', 0x50, 0xC3 } },
        { "setCamera", ServerPackets::SetCamera(1.0f, -2.0f),
            { 0x2A, 28, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0 } },
        { "url", ServerPackets::Url("http://h/"), { 0x2A, 34, 0, 0, 9, 'h', 't', 't', 'p', ':', '/', '/', 'h', '/' } },
    };
    for (const Case& c : cases) {
        const auto& buffer = c.packet.GetBuffer();
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + c.packet.GetLength()), c.bytes) << c.name;
    }
}

constexpr uint16_t kAssetPort = 20280;

class RoomsTest : public DemoServerFixture {
protected:
    void SetUp() override
    {
        DemoServerFixture::SetUp();
        second = &AddServer({ 2, server->Port(), kAssetPort });
        server->SetRoom({ 1, second->Port(), kAssetPort });
    }
    const DemoClient::Message* OpenMenu(DemoClient* c)
    {
        c->Report("lobby.settings.ok");
        EXPECT_TRUE(PumpUntil([&] { return c->LastGui("settings") && c->LastGui("settings")->hasValue; }));
        return c->LastGui("settings");
    }
    static std::vector<std::string> MoreButtons(const DemoClient::Message* menu)
    {
        std::vector<std::string> buttons;
        for (const auto& e : menu->value.As<ValueMap>().Get("more").As<ValueMap>())
            if (e.value.Is<ValueMap>())
                buttons.push_back(e.key + " " + e.value.As<ValueMap>().Get("text").ToString());
        return buttons;
    }

    GameServer* second = nullptr;
};

TEST_F(RoomsTest, TheMenuOffersHelpTheOtherRoomAndReloadWhereThereAreSuch)
{
    auto ann = LoggedIn("Ann");
    EXPECT_EQ(MoreButtons(OpenMenu(ann)), (std::vector<std::string> { "help Help", "room Room 2", "reload Reload" }));
    auto bob = LoggedIn("Bob", "fox", second);
    EXPECT_EQ(MoreButtons(OpenMenu(bob)), (std::vector<std::string> { "help Help", "room Lobby", "reload Reload" }));
    // A server that knows of no other room and no asset server offers neither.
    server->SetRoom({});
    auto cid = LoggedIn("Cid");
    EXPECT_EQ(MoreButtons(OpenMenu(cid)), (std::vector<std::string> { "reload Reload" }));
    cid->Report("settings.more.help.ok");
    cid->Report("settings.more.room.ok");
    Advance(0.5);
    EXPECT_TRUE(OfType(*cid, PacketType::url).empty());
    EXPECT_TRUE(OfType(*cid, PacketType::reconnect).empty());
}

TEST_F(RoomsTest, HelpOpensTheHelpPageOnTheAssetServer)
{
    auto ann = LoggedIn("Ann");
    OpenMenu(ann);
    ann->Report("settings.more.help.ok");
    ASSERT_TRUE(PumpUntil([&] { return !OfType(*ann, PacketType::url).empty(); }));
    EXPECT_EQ(OfType(*ann, PacketType::url)[0]->path, "http://127.0.0.1:20280/norvash/help.html");
    // The menu stays open for the next choice.
    EXPECT_TRUE(ann->LastGui("settings")->hasValue);
}

TEST_F(RoomsTest, ReloadClearsTheCacheThenShowsTheLobbyAndTheWorldAgain)
{
    auto ann = LoggedIn("Ann", "owl");
    OpenMenu(ann);
    ann->Clear();
    ann->Report("settings.more.reload.ok");
    ASSERT_TRUE(PumpUntil([&] { return ann->LastGui("lobby") && ann->LastPair(ann->OwnAvatar() + 1, "view"); }));
    ASSERT_FALSE(ann->messages.empty());
    const auto& first = ann->messages[0];
    ASSERT_EQ(first.type, PacketType::clearCache);
    EXPECT_EQ(first.path, "");
    EXPECT_FALSE(ann->LastGui("settings")->hasValue); // closed, so that the world shows
    EXPECT_EQ(ann->LastPair(ann->OwnAvatar(), "view")->As<std::string>(), "owl.spr");
    EXPECT_EQ(ann->LastPair(World::groundId, "view")->As<std::string>(), "ground.spr");
    EXPECT_EQ(ChatLines(*ann), (std::vector<std::string> { "Ann joined." })); // the chat as it was
    EXPECT_TRUE(Logged("Reload 1"));
}

// A player goes to the second room and back: each room's chat says where the player went,
// and the other room lets the player straight in under the same name and avatar.
TEST_F(RoomsTest, APlayerGoesToTheSecondRoomAndBackUnderTheSameName)
{
    auto ann = LoggedIn("Ann", "owl");
    auto bob = LoggedIn("Bob");
    const uint32_t annAvatar = ann->OwnAvatar();
    OpenMenu(ann);
    ann->Clear();
    ann->Report("settings.more.room.ok");
    ASSERT_TRUE(PumpUntil([&] { return !OfType(*ann, PacketType::reconnect).empty(); }));
    std::vector<std::string> sent;
    for (const auto& m : ann->messages)
        sent.push_back(std::to_string(m.type) + " " + m.path + (m.hasValue ? " " + m.value.ToString() : ""));
    EXPECT_EQ(sent, (std::vector<std::string> { "12 name Ann", "12 avatar owl", "14 127.0.0.1" }));
    EXPECT_EQ(OfType(*ann, PacketType::reconnect)[0]->number, second->Port());
    ASSERT_TRUE(PumpUntil([&] { return !ChatLines(*bob).empty() && ChatLines(*bob).back() == "Ann went to room 2."; }));
    ASSERT_FALSE(bob->Objects(annAvatar).empty());
    EXPECT_TRUE(bob->Objects(annAvatar).back()->pairs.Empty());
    EXPECT_EQ(server->GetLobby().Count(), 1u);

    // The client starts again on the second room's port with the two settings in its init.
    auto there = Connect(second);
    there->SendInit(0, 1080, 1920, ValueMap { { "name", "Ann" }, { "avatar", "owl" } });
    ASSERT_TRUE(PumpUntil([&] { return there->LastGui("lobby.status.text") && there->OwnAvatar(); }));
    EXPECT_EQ(there->LastGui("login"), nullptr);
    EXPECT_EQ(there->LastGui("lobby.title.text")->value.As<std::string>(), "Room 2: Ann · 100");
    EXPECT_EQ(there->LastGui("lobby.status.text")->value.As<std::string>(), "Menu leads back.");
    EXPECT_EQ(there->LastPair(there->OwnAvatar(), "view")->As<std::string>(), "owl.spr");
    std::vector<std::string> removed;
    for (const auto* m : OfType(*there, PacketType::pref))
        removed.push_back(m->path + (m->hasValue ? " kept" : ""));
    EXPECT_EQ(removed, (std::vector<std::string> { "name", "avatar" }));
    EXPECT_TRUE(Logged("Arrive 1 Ann room 2"));
    EXPECT_EQ(second->GetWorld().Count(), 1u);

    // The way back: the first room's port.
    OpenMenu(there);
    there->Report("settings.more.room.ok");
    ASSERT_TRUE(PumpUntil([&] { return !OfType(*there, PacketType::reconnect).empty(); }));
    EXPECT_EQ(OfType(*there, PacketType::reconnect)[0]->number, server->Port());
    auto back = Connect();
    back->SendInit(0, 1080, 1920, ValueMap { { "name", "Ann" }, { "avatar", "owl" } });
    ASSERT_TRUE(PumpUntil([&] { return back->LastGui("lobby.title.text") != nullptr; }));
    EXPECT_EQ(back->LastGui("lobby.title.text")->value.As<std::string>(), "Lobby: Ann · 100");
    ASSERT_TRUE(PumpUntil([&] { return ChatLines(*bob).back() == "Ann joined."; }));
    EXPECT_EQ(server->GetLobby().Count(), 2u);
    EXPECT_EQ(second->GetLobby().Count(), 0u);
}

// Only a line another player says now, naming this player as a word of its own, comes as a
// notification: not one's own lines, not the lobby's, not the history shown on joining.
TEST_F(RoomsTest, AChatLineThatNamesAnotherPlayerNotifiesThatPlayer)
{
    auto ann = LoggedIn("Ann");
    auto bob = LoggedIn("Bob");
    bob->Report("lobby.say.text", "where is Cid?");
    struct Case {
        const char* said;
        bool notifies;
    };
    const Case cases[] = {
        { "hi Ann!", true },
        { "Ann", true },
        { "ann, hello", false },
        { "Annabelle is here", false },
        { "JoAnn too", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        ann->Clear();
        bob->Report("lobby.say.text", c.said);
        ASSERT_TRUE(PumpUntil([&] { return !ChatLines(*ann).empty(); }));
        auto notes = OfType(*ann, PacketType::notification);
        ASSERT_EQ(notes.size(), c.notifies ? 1u : 0u);
        if (c.notifies) {
            EXPECT_EQ(notes[0]->path, DemoTexts::Get(0, DemoTexts::Id::Mentioned));
            EXPECT_EQ(notes[0]->text, std::string("Bob: ") + c.said);
            EXPECT_EQ(notes[0]->number, 0); // at once
        }
    }
    ann->Report("lobby.say.text", "Ann and Bob");
    auto cid = LoggedIn("Cid");
    Advance(0.5);
    EXPECT_EQ(OfType(*bob, PacketType::notification).size(), 1u); // Ann's line only
    EXPECT_TRUE(OfType(*cid, PacketType::notification).empty()); // "where is Cid?" was before
}

} // namespace
} // namespace norvash::demo::test
