/*
 * Follows Notification::show down to the service beneath it and checks which calls arrive, in what
 * order and with what data. Most tests install a service that only records: show registers the
 * channel, checks the permission, asks for it if it is not granted, and then sends. The last test
 * puts the desktop service in its place and runs frames to see a delayed notification appear. The
 * installed service is one shared pointer, so the fixture sets it before each test and clears it
 * afterwards.
 */
#include "settings/Notification.h"
#include "engine/services/DesktopNotificationService.h"
#include "engine/services/LocalNotification.h"
#include "engine/services/NotificationDisplay.h"
#include "engine/services/NotificationService.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <variant>

namespace norvash {
namespace {

// A notification service that records every call, in order.
class RecordingService : public NotificationService {
public:
    // Checking and requesting both carry just a name. Separate types let std::get tell the two
    // calls apart and fail if the wrong one came.
    struct RequestedPermission {
        std::string name;
    };
    struct CheckedPermission {
        std::string name;
    };
    using Call = std::variant<NotificationChannel, CheckedPermission, RequestedPermission, LocalNotification>;

    // The answer given to permission checks; a test sets it to false before calling show.
    bool granted = true;
    std::vector<Call> calls;

    void RegisterChannel(const NotificationChannel& channel) override { calls.emplace_back(channel); }
    bool IsPermissionGranted(const std::string& permission) override
    {
        calls.emplace_back(CheckedPermission { permission });
        return granted;
    }
    void RequestPermission(const std::string& permission) override
    {
        calls.emplace_back(RequestedPermission { permission });
    }
    void Send(const LocalNotification& notification) override { calls.emplace_back(notification); }
};

class NotificationTest : public test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The service is a member of the fixture, so the pointer set here has to be cleared in
        // TearDown before the fixture goes away.
        NotificationService::SetInstance(&service);
    }
    void TearDown() override
    {
        NotificationService::SetInstance(nullptr);
        EngineFixture::TearDown();
    }
    RecordingService service;
};

TEST_F(NotificationTest, ChannelThenPermissionThenTheNotificationAtItsTime)
{
    // Now, later and in the past. A negative time is not raised to zero: -30 must give a moment 30
    // seconds ago.
    for (int32_t time : { 0, 90, -30 }) {
        SCOPED_TRACE(time);
        service.calls.clear();
        // show reads the clock somewhere between these two readings, so the fire time must lie
        // between them once the same offset is added to both.
        auto before = std::chrono::system_clock::now();
        Notification::show("Title", "Text", time);
        auto after = std::chrono::system_clock::now();

        // Register, check, send. With the permission granted there is no request among the calls.
        ASSERT_EQ(service.calls.size(), 3u);
        const auto& channel = std::get<NotificationChannel>(service.calls[0]);
        EXPECT_EQ(channel.id, "norvash_channel");
        EXPECT_EQ(channel.name, "Default Channel");
        EXPECT_EQ(channel.description, "Generic notifications");
        EXPECT_EQ(channel.importance, 3);
        EXPECT_FALSE(channel.canBypassDnd || channel.canShowBadge || channel.enableLights || channel.enableVibration);
        EXPECT_TRUE(channel.vibrationPattern.empty());
        EXPECT_EQ(channel.lockScreenVisibility, 0);
        EXPECT_EQ(std::get<RecordingService::CheckedPermission>(service.calls[1]).name,
            "android.permission.POST_NOTIFICATIONS");
        const auto& sent = std::get<LocalNotification>(service.calls[2]);
        EXPECT_EQ(sent.title, "Title");
        EXPECT_EQ(sent.text, "Text");
        EXPECT_EQ(sent.channelId, "norvash_channel");
        EXPECT_GE(sent.fireTime, before + std::chrono::seconds(time));
        EXPECT_LE(sent.fireTime, after + std::chrono::seconds(time));
    }
}

TEST_F(NotificationTest, TwoCallsRegisterTheSameChannelTwiceAndSendTwo)
{
    Notification::show("a", "1", 0);
    Notification::show("b", "2", 0);
    // Three calls for each show, so the second channel is at 3 and the two notifications are at 2
    // and 5.
    ASSERT_EQ(service.calls.size(), 6u);
    EXPECT_EQ(std::get<NotificationChannel>(service.calls[0]), std::get<NotificationChannel>(service.calls[3]));
    EXPECT_EQ(std::get<LocalNotification>(service.calls[2]).title, "a");
    EXPECT_EQ(std::get<LocalNotification>(service.calls[5]).title, "b");
}

TEST_F(NotificationTest, PermissionNotGrantedIsAskedForAndTheNotificationStillSent)
{
    // The answer stays false even after the request, so the send at index 3 shows that show does
    // not wait for the permission.
    service.granted = false;
    Notification::show("t", "x", 0);
    ASSERT_EQ(service.calls.size(), 4u);
    EXPECT_EQ(std::get<RecordingService::RequestedPermission>(service.calls[2]).name,
        "android.permission.POST_NOTIFICATIONS");
    EXPECT_EQ(std::get<LocalNotification>(service.calls[3]).title, "t");
}

// Writes each shown notification as "channel: title" into a vector owned by the test. It keeps a
// reference, so the vector must outlive the display.
class CountingDisplay : public NotificationDisplay {
public:
    explicit CountingDisplay(std::vector<std::string>& shown)
        : shown_(shown)
    { }
    std::optional<std::string> Show(
        const NotificationChannel& channel, const std::string& title, const std::string&) override
    {
        shown_.push_back(channel.name + ": " + title);
        return std::nullopt;
    }

private:
    std::vector<std::string>& shown_;
};

TEST_F(NotificationTest, OnTheDesktopALaterOneIsShownWhenItsTimeComes)
{
    std::vector<std::string> shown;
    // Declared after the vector, so the service and the display it owns are destroyed first.
    DesktopNotificationService desktop(std::make_unique<CountingDisplay>(shown));
    NotificationService::SetInstance(&desktop);
    Notification::show("now", "", 0);
    Notification::show("in five seconds", "", 5);
    // The one due at once is shown inside show, before a frame has run.
    EXPECT_EQ(shown, std::vector<std::string> { "Default Channel: now" });
    // Five seconds are 150 frames here, so a frame counts as a thirtieth of a second. After 149
    // the second notification must still wait, and one more frame brings it.
    RunFrames(149);
    EXPECT_EQ(shown.size(), 1u);
    RunFrames(1);
    EXPECT_EQ(shown, (std::vector<std::string> { "Default Channel: now", "Default Channel: in five seconds" }));
}

} // namespace
} // namespace norvash
