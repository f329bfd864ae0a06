/*
 * Sets up the servers, clients, clock and log that the demo server tests share. The servers read
 * the time from now, which moves only in Advance, so rounds and pauses do not depend on the speed
 * of the machine. The unique_ptr members own the objects, while servers and clients list what gets
 * pumped.
 */
#include "tests/tools/demo-server/DemoServerFixture.h"

#include "engine/core/Log.h"
#include "net/PacketType.h"

#include <algorithm>

namespace norvash::demo::test {

namespace {

GameServer::Options ServerOptions(double& now, const Room& room)
{
    GameServer::Options options;
    options.port = 0;
    // Held by reference, so a change to now reaches every server at once; now must outlive them.
    options.clock = [&now] { return now; };
    options.room = room;
    return options;
}

} // namespace

void DemoServerFixture::SetUp()
{
    // Set before the server is made, so that lines from its start are kept too.
    Log::SetSink([this](LogLevel, std::string_view line) { log.emplace_back(line); });
    Log::SetEnabled(true);
    server = std::make_unique<GameServer>(ServerOptions(now, {}));
    servers.push_back(server.get());
}

void DemoServerFixture::TearDown()
{
    // Clients go before the servers they are connected to. The lists servers and clients still
    // hold the old pointers, so nothing may pump after this.
    owned.clear();
    more.clear();
    server.reset();
    Log::SetEnabled(false);
    // The earlier sink captured this and must not be called once the fixture is gone.
    Log::SetSink([](LogLevel, std::string_view) {});
}

GameServer& DemoServerFixture::AddServer(const Room& room)
{
    more.push_back(std::make_unique<GameServer>(ServerOptions(now, room)));
    servers.push_back(more.back().get());
    return *more.back();
}

DemoClient* DemoServerFixture::Connect(GameServer* to)
{
    owned.push_back(std::make_unique<DemoClient>((to ? to : server.get())->Port()));
    clients.push_back(owned.back().get());
    return owned.back().get();
}

DemoClient* DemoServerFixture::LoggedIn(const std::string& name, const std::string& avatar, GameServer* to)
{
    DemoClient* c = Connect(to);
    c->SendInit(0);
    // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(PumpUntil([&] { return c->LastGui("login") != nullptr; }));
    c->Report("login.avatar.sel", avatar);
    c->Report("login.name.text", name);
    c->Report("login.play.ok");
    // Waits for the lobby, the player's avatar and a "view" pair on the object with the next id.
    EXPECT_TRUE(PumpUntil([&] {
        uint32_t own = c->OwnAvatar();
        return c->LastGui("lobby") && own && c->LastPair(own + 1, "view");
    }));
    return c;
}

bool DemoServerFixture::PumpUntil(const std::function<bool()>& done)
{
    return Pump(servers, clients, done);
}

void DemoServerFixture::Advance(double seconds)
{
    // The small tolerance absorbs rounding. Ten steps of 0.1 add up to 0.9999999999999999, which
    // without it would bring an eleventh step in Advance(1.0).
    for (double end = now + seconds; now < end - 1e-9;) {
        now += step;
        // The condition never holds, so both steps run after each tick.
        Pump(
            servers, clients, [] { return false; }, 2);
    }
}

bool DemoServerFixture::Logged(const std::string& prefix) const
{
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

std::vector<std::string> DemoServerFixture::ChatLines(const DemoClient& c)
{
    std::vector<std::string> lines;
    // Only messages with a map create a line; other messages under the same path are passed over.
    for (const auto& m : c.messages)
        if (m.type == PacketType::gui && m.path.rfind("lobby.chat.m", 0) == 0 && m.value.Is<ValueMap>())
            lines.push_back(m.value.As<ValueMap>().Get("text").ToString());
    return lines;
}

std::vector<const DemoClient::Message*> DemoServerFixture::OfType(const DemoClient& c, uint8_t type)
{
    std::vector<const DemoClient::Message*> found;
    for (const auto& m : c.messages)
        if (m.type == type)
            found.push_back(&m);
    return found;
}

} // namespace norvash::demo::test
