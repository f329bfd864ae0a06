#include "net/FrameWriter.h"
#include "net/OutPacket.h"
#include "settings/Props.h"
#include "settings/PropsImpl.h"
#include "tests/settings/SettingsFixture.h"

#include <gtest/gtest.h>

namespace norvash {
namespace {

// Every stored setting goes into the one init message, whose payload cannot pass 65535 bytes:
// a setting that would push it over would stop every later start.
class InitMessageLimitTest : public test::SettingsFixture {
protected:
    static size_t InitPayload()
    {
        OutPacket init(0);
        PropsImpl::Get().Write(init);
        return init.GetLength() - OutPacket::kHeaderSize;
    }
};

TEST_F(InitMessageLimitTest, PrefThatWouldOverfillTheInitMessageIsRefused)
{
    PropsImpl::Init();
    const std::string big(30000, 'x');
    PropsImpl::Set("a", big);
    PropsImpl::Set("b", big);
    ASSERT_EQ(Props::Get("b", Value()), Value(big));
    std::string storedBefore = test::TempFolder::Read(folder / "prefs.json");
    logLines.clear();

    PropsImpl::Set("c", big);
    EXPECT_TRUE(Props::Get("c", Value()).IsNull());
    EXPECT_EQ(test::TempFolder::Read(folder / "prefs.json"), storedBefore) << "the store as it was";
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_TRUE(logLines[0].starts_with("error: Pref refused c: the init message would hold ")) << logLines[0];
    // A longer value in place of a stored one counts only its growth.
    PropsImpl::Set("b", std::string(32000, 'y'));
    EXPECT_EQ(Props::Get("b", Value()), Value(std::string(32000, 'y')));
    PropsImpl::Set("d", std::string(4000, 'd'));
    EXPECT_TRUE(Props::Get("d", Value()).IsNull());
    EXPECT_LE(InitPayload(), FrameWriter::kMaxPayload);

    // What fits is still taken: a smaller value, a removal, a small setting.
    PropsImpl::Set("a", std::string(100, 'z'));
    EXPECT_EQ(Props::Get("a", Value()), Value(std::string(100, 'z')));
    PropsImpl::Set("c", big);
    EXPECT_EQ(Props::Get("c", Value()), Value(big));
    PropsImpl::Set("b", Value());
    EXPECT_TRUE(Props::Get("b", Value()).IsNull());
    EXPECT_LE(InitPayload(), FrameWriter::kMaxPayload);
}

TEST_F(InitMessageLimitTest, OneStringCountsAsTheWireCutsIt)
{
    PropsImpl::Init();
    // A string is written as at most 32767 bytes, so a longer one still fits the message.
    PropsImpl::Set("long", std::string(50000, 'x'));
    EXPECT_FALSE(Props::Get("long", Value()).IsNull());
    EXPECT_LE(InitPayload(), FrameWriter::kMaxPayload);
}

TEST_F(InitMessageLimitTest, AStoreAlreadyOverTheLimitMayShrink)
{
    // Written before the limit was kept, straight into the store.
    PropsImpl::Init();
    for (const char* name : { "a", "b", "c" })
        Props::Set(name, std::string(30000, 'x'));
    ASSERT_GT(InitPayload(), FrameWriter::kMaxPayload);
    PropsImpl::Set("a", std::string(20000, 'x'));
    EXPECT_EQ(Props::Get("a", Value()), Value(std::string(20000, 'x')));
    PropsImpl::Set("d", int32_t { 1 });
    EXPECT_TRUE(Props::Get("d", Value()).IsNull()) << "still over: nothing may grow it";
    PropsImpl::Set("c", Value());
    EXPECT_LE(InitPayload(), FrameWriter::kMaxPayload);
}

} // namespace
} // namespace norvash
