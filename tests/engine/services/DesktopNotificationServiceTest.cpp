/*
 * Drives a DesktopNotificationService with a display that only records what it is asked to show,
 * then checks what was shown, in which order and in which frame. The tests call Send with a fire
 * time relative to the system clock and let time pass with RunFrames. A notification that is
 * already due reaches the display inside Send, while a later one is counted by PendingCount until
 * the frame that reaches its time.
 */
#include "engine/services/DesktopNotificationService.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "engine/services/LocalNotification.h"
#include "engine/services/NotificationDisplay.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

namespace norvash {
namespace {

struct Shown {
    std::string channelId;
    int importance;
    std::string title;
    std::string text;
    long frame;
    bool operator==(const Shown&) const = default;
};

// The service owns its display, so the record lives in a vector outside it that the test can read.
// Returning nullopt reports success; a string would be the reason for a failure.
class RecordingDisplay : public NotificationDisplay {
public:
    explicit RecordingDisplay(std::vector<Shown>& shown)
        : shown_(shown)
    { }
    std::optional<std::string> Show(
        const NotificationChannel& channel, const std::string& title, const std::string& text) override
    {
        shown_.push_back({ channel.id, channel.importance, title, text, Time::FrameCount() });
        return std::nullopt;
    }

private:
    std::vector<Shown>& shown_;
};

class DesktopNotificationServiceTest : public test::EngineFixture {
protected:
    // Must stay declared above service: the display inside the service holds a reference to this
    // vector, and members are destroyed in reverse order.
    std::vector<Shown> shown;
    DesktopNotificationService service { std::make_unique<RecordingDisplay>(shown) };

    void SendIn(double seconds, const std::string& title, const std::string& channel = "c")
    {
        // The cast turns fractional seconds, such as 0.5, into the clock's own ticks, so that the
        // sum below is an ordinary system_clock time point.
        auto delay
            = std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds));
        service.Send({ title, "text", std::chrono::system_clock::now() + delay, channel });
    }
};

TEST_F(DesktopNotificationServiceTest, DueNowOrEarlierIsShownAtOnce)
{
    NotificationChannel channel;
    channel.id = "c";
    channel.importance = NotificationChannel::importanceLow;
    service.RegisterChannel(channel);
    SendIn(0, "now");
    SendIn(-3600, "past");
    SendIn(0, "unknown channel", "other");
    // Frame 0 in each row shows that the display was called inside Send, before a frame had run.
    // The 2 is importanceLow from the registered channel; "other" was not registered, yet it is
    // shown, with the default importance.
    EXPECT_EQ(shown,
        (std::vector<Shown> { { "c", 2, "now", "text", 0 }, { "c", 2, "past", "text", 0 },
            { "other", NotificationChannel::importanceDefault, "unknown channel", "text", 0 } }));
    EXPECT_EQ(service.PendingCount(), 0u);
    EXPECT_TRUE(service.IsPermissionGranted("android.permission.POST_NOTIFICATIONS"));
}

TEST_F(DesktopNotificationServiceTest, LaterOnesWaitForTheirTimeOnTheFrameClock)
{
    service.RegisterChannel({ .id = "c" });
    SendIn(2, "two");
    SendIn(1, "one");
    SendIn(1, "one again");
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(service.PendingCount(), 3u);

    // At 30 frames a second, 29 frames make 0.967 s and the 30th makes one second. Both one-second
    // notifications come out in that frame in the order they were sent, ahead of "two", which was
    // sent first.
    RunFrames(29); // 29/30 s
    EXPECT_TRUE(shown.empty());
    RunFrames(1);
    ASSERT_EQ(shown.size(), 2u) << "due in the frame that reaches one second";
    EXPECT_EQ(shown[0].title, "one");
    EXPECT_EQ(shown[1].title, "one again");
    EXPECT_EQ(shown[0].frame, 30);

    RunFrames(30);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].title, "two");
    EXPECT_EQ(shown[2].frame, 60);
    EXPECT_EQ(service.PendingCount(), 0u);
}

TEST_F(DesktopNotificationServiceTest, ChannelIsRenewedWithItsNewSettings)
{
    service.RegisterChannel({ .id = "c", .importance = NotificationChannel::importanceHigh });
    service.RegisterChannel({ .id = "c", .importance = NotificationChannel::importanceLow });
    SendIn(0, "t");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].importance, NotificationChannel::importanceLow);
}

TEST_F(DesktopNotificationServiceTest, OtherFrameServicesRunEveryFrameWhileOnesFallDue)
{
    struct Counter : FrameService {
        int frames = 0;
        void OnFrameStart() override { ++frames; }
    } counter;
    // "a" falls due at frame 15 and "b" at frame 30, with the counter added between the two sends.
    // A count of 40 proves that neither delivery skipped or repeated a call to it.
    SendIn(0.5, "a");
    FrameLoop::AddService(&counter);
    SendIn(1, "b");
    RunFrames(40);
    // The loop was given a pointer to this local object, so it has to leave the loop before the
    // test returns.
    FrameLoop::RemoveService(&counter);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(counter.frames, 40);
}

TEST_F(DesktopNotificationServiceTest, ServiceLeavingTheFrameLoopTakesItsPendingOnesAlong)
{
    {
        std::vector<Shown> other;
        DesktopNotificationService shortLived(std::make_unique<RecordingDisplay>(other));
        // Due after 30 frames, so the 40 frames below run past its time when the service no longer
        // exists.
        shortLived.Send({ "t", "x", std::chrono::system_clock::now() + std::chrono::seconds(1), "c" });
    }
    RunFrames(40); // would reach a freed service if it were still in the loop
    SUCCEED();
}

} // namespace
} // namespace norvash
