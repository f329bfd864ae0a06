#include "core/Main.h"
#include "engine/loop/FrameLoop.h"
#include "engine/scene/Scene.h"
#include "settings/Props.h"
#include "settings/PropsImpl.h"
#include "tests/core/ClientFixture.h"

#include <gtest/gtest.h>

namespace norvash {
namespace {

// Which server a start connects to, and what a failed start or a lost link leaves in the
// stored settings for the next start.
class StoredServerTest : public test::ClientFixture {
protected:
    void TearDown() override
    {
        Main::commandLineServer = false;
        ClientFixture::TearDown();
    }

    // A start as after launching the client: host and port come from the settings.
    void StartFromTheSettings()
    {
        Main::host.reset();
        Main::port = 0;
        Scene::Load(ClientScene::kName);
    }
    bool QuitsTwoSecondsLater()
    {
        RunSeconds(2.2);
        return FrameLoop::QuitRequested();
    }
    static Value StoredHost() { return Props::Get("host", Value()); }
    static Value StoredPort() { return Props::Get("port", Value()); }
};

struct BadServer {
    const char* name;
    Value host;
    Value port;
};

class StoredServerRepairTest : public StoredServerTest, public ::testing::WithParamInterface<BadServer> { };

// One bad stored value would otherwise stop every later start: the fallback server replaces
// the stored one, so only this start fails.
TEST_P(StoredServerRepairTest, BadStoredServerIsReplacedByTheFallbackForTheNextStart)
{
    Props::Set("host", GetParam().host);
    Props::Set("port", GetParam().port);
    StartFromTheSettings();
    EXPECT_TRUE(LoggedPrefix("error: ")) << "the reason is logged as an error";
    EXPECT_EQ(StoredHost(), Value(PropsImpl::DefaultHost()));
    EXPECT_EQ(StoredPort(), Value(int32_t { 20202 }));
    EXPECT_TRUE(QuitsTwoSecondsLater());

    // The next start reads the fallback and tries to connect to it.
    Scene::Clear();
    FrameLoop::Reset();
    logLines.clear();
    StartFromTheSettings();
    EXPECT_EQ(Main::host, PropsImpl::DefaultHost());
    EXPECT_EQ(Main::port, 20202);
    EXPECT_TRUE(LoggedPrefix("Get address " + PropsImpl::DefaultHost() + "->"));
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredServerRepairTest,
    ::testing::Values(BadServer { "PortZero", Value("127.0.0.1"), Value(int32_t { 0 }) },
        BadServer { "PortNegative", Value("127.0.0.1"), Value(int32_t { -5 }) },
        BadServer { "PortAboveRange", Value("127.0.0.1"), Value(int32_t { 65536 }) },
        BadServer { "PortMissing", Value("127.0.0.1"), Value() },
        BadServer { "PortAFloat", Value("127.0.0.1"), Value(20202.0f) },
        BadServer { "PortAString", Value("127.0.0.1"), Value("20202") },
        BadServer { "HostNotAString", Value(int32_t { 7 }), Value(int32_t { 20202 }) },
        BadServer { "HostDoesNotResolve", Value("no-such-host.invalid"), Value(int32_t { 20202 }) }),
    [](const ::testing::TestParamInfo<BadServer>& info) { return info.param.name; });

TEST_F(StoredServerTest, ReconnectHostThatDoesNotResolveLeavesTheStoredServerAlone)
{
    Props::Set("host", Value("game.example"));
    Props::Set("port", Value(int32_t { 4000 }));
    // As a reconnect message leaves the statics for the next start.
    Main::host = "no-such-host.invalid";
    Main::port = 20202;
    Scene::Load(ClientScene::kName);
    EXPECT_TRUE(LoggedPrefix("error: "));
    EXPECT_TRUE(QuitsTwoSecondsLater());
    EXPECT_EQ(StoredHost(), Value("game.example"));
    EXPECT_EQ(StoredPort(), Value(int32_t { 4000 }));
}

TEST_F(StoredServerTest, ACommandLineServerNeverReplacesTheStoredOne)
{
    Main::commandLineServer = true;
    StartClient();
    ASSERT_TRUE(NextFrame()) << "the init message";
    Props::Set("host", Value("game.example"));
    Props::Set("port", Value(int32_t { 4000 }));
    peer->Socket().Close();
    EXPECT_TRUE(QuitsTwoSecondsLater());
    EXPECT_EQ(StoredHost(), Value("game.example"));
    EXPECT_EQ(StoredPort(), Value(int32_t { 4000 }));

    // Nor does a refused connect.
    Scene::Clear();
    FrameLoop::Reset();
    Main::host = "127.0.0.1";
    Main::port = test::LoopbackServer::UnusedPort();
    Scene::Load(ClientScene::kName);
    EXPECT_TRUE(QuitsTwoSecondsLater());
    EXPECT_EQ(StoredHost(), Value("game.example"));
}

} // namespace
} // namespace norvash
