/*
 * Checks that slow device calls, opening a link and showing a notification, run off the frame
 * thread and that their outcome comes back to it. A gate plays the slow call: it reports the
 * thread it runs on, then waits until the test opens it, so that a test can look at things while
 * the call is under way. The test then opens the gate and runs a frame or drains the worker before
 * it checks the result. The worker is shared by the whole process, so its tasks must be finished
 * before the local gates and platforms they use go out of scope.
 */
#include "engine/services/ServiceWorker.h"
#include "engine/services/DesktopNotificationService.h"
#include "engine/services/DeviceInfo.h"
#include "engine/services/LinkOpener.h"
#include "engine/services/LocalNotification.h"
#include "engine/services/NotificationDisplay.h"
#include "tests/engine/services/RecordingDevicePlatform.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace norvash {
namespace {

using namespace std::chrono_literals;

// A device call that blocks until the test lets it go, as a slow D-Bus round trip or browser
// start would; it notes the thread it ran on.
struct Gate {
    std::promise<void> open;
    // Taken from open during construction, so open must stay declared before it.
    std::shared_future<void> opened = open.get_future().share();
    // A promise takes one value, so a gate serves one call; a second Pass on it would throw.
    std::promise<std::thread::id> ranOn;
    void Pass()
    {
        // Set before the wait, so that the test can learn the call has started while it is still
        // held.
        ranOn.set_value(std::this_thread::get_id());
        // Bounded, so that a call made on the frame thread fails the test instead of hanging it.
        opened.wait_for(5s);
    }
};

class GatedPlatform : public test::RecordingDevicePlatform {
public:
    explicit GatedPlatform(Gate& gate)
        : gate_(gate)
    { }
    bool OpenUrl(const std::string& url) override
    {
        // The gate comes first: the link is recorded only after the test has let the call go.
        gate_.Pass();
        return RecordingDevicePlatform::OpenUrl(url);
    }

private:
    // Not owned; the gate must outlive the platform and a call still running on it.
    Gate& gate_;
};

class GatedDisplay : public NotificationDisplay {
public:
    explicit GatedDisplay(Gate& gate)
        : gate_(gate)
    { }
    std::optional<std::string> Show(const NotificationChannel&, const std::string&, const std::string&) override
    {
        gate_.Pass();
        // A returned text is the reason for a failure, and the test looks for it in the log.
        return "no notification service";
    }

private:
    Gate& gate_;
};

// Returns how long call took on this thread.
template <class F> std::chrono::steady_clock::duration Timed(F&& call)
{
    // The steady clock does not jump when the system time is set.
    auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::steady_clock::now() - start;
}

class ServiceWorkerTest : public test::EngineFixture { };

TEST_F(ServiceWorkerTest, OpeningALinkDoesNotBlockTheFrameThread)
{
    Gate gate;
    GatedPlatform platform(gate);
    DeviceInfo::SetPlatform(&platform);
    bool accepted = false;
    auto took = Timed([&] { accepted = LinkOpener::Open("https://example.org/a"); });
    EXPECT_TRUE(accepted);
    // A call held on this thread would take the gate's full 5 s, well over the limit of 1 s.
    EXPECT_LT(took, 1s) << "the call waited for the browser";
    auto ranOn = gate.ranOn.get_future();
    // Waited for with a limit, since get would block for good if the call never started.
    ASSERT_EQ(ranOn.wait_for(5s), std::future_status::ready);
    EXPECT_NE(ranOn.get(), std::this_thread::get_id());
    gate.open.set_value();
    RunFrames(1); // fixed-step: the frame ends once the call has run
    EXPECT_EQ(platform.opened, std::vector<std::string> { "https://example.org/a" });
    DeviceInfo::SetPlatform(nullptr);
}

TEST_F(ServiceWorkerTest, OneLinkIsOpenedAtATimeAndTheRestAreDropped)
{
    // A server that sends a thousand links: one browser start, not a thousand.
    Gate gate;
    GatedPlatform platform(gate);
    DeviceInfo::SetPlatform(&platform);
    EXPECT_TRUE(LinkOpener::Open("https://example.org/0"));
    // Counts how many of the 999 further links were accepted while the first is held at its gate.
    int accepted = 0;
    for (int i = 1; i < 1000; ++i)
        accepted += LinkOpener::Open("https://example.org/" + std::to_string(i));
    EXPECT_EQ(accepted, 0);
    EXPECT_TRUE(Logged("error: Link dropped, another is being opened https://example.org/999"));
    gate.open.set_value();
    // Waits for the held call to end, so that the first platform is no longer in use when it is
    // replaced.
    ServiceWorker::Instance().Drain(5);
    EXPECT_EQ(platform.opened, std::vector<std::string> { "https://example.org/0" });
    // Once it has been opened, the next link opens.
    Gate next;
    GatedPlatform nextPlatform(next);
    // Opened in advance, so this call passes without waiting.
    next.open.set_value();
    DeviceInfo::SetPlatform(&nextPlatform);
    EXPECT_TRUE(LinkOpener::Open("https://example.org/next"));
    ServiceWorker::Instance().Drain(5);
    EXPECT_EQ(nextPlatform.opened, std::vector<std::string> { "https://example.org/next" });
    DeviceInfo::SetPlatform(nullptr);
}

TEST_F(ServiceWorkerTest, ShowingANotificationDoesNotBlockAndItsFailureIsLoggedOnTheFrameThread)
{
    Gate gate;
    // The service owns the display, while the gate stays with the test.
    DesktopNotificationService service(std::make_unique<GatedDisplay>(gate), &ServiceWorker::Instance());
    auto took = Timed([&] { service.Send({ "t", "x", std::chrono::system_clock::now(), "c" }); });
    EXPECT_LT(took, 1s) << "the call waited for the notification service";
    auto ranOn = gate.ranOn.get_future();
    ASSERT_EQ(ranOn.wait_for(5s), std::future_status::ready);
    EXPECT_NE(ranOn.get(), std::this_thread::get_id());
    EXPECT_FALSE(LoggedPrefix("error: Notification not shown")) << "not while it runs";
    gate.open.set_value();
    RunFrames(1);
    EXPECT_TRUE(Logged("error: Notification not shown: no notification service"));
}

TEST_F(ServiceWorkerTest, TasksRunInTheOrderPostedAndDrainReportsWhenItGivesUp)
{
    // Written by the tasks without a lock; it may be read once Drain has returned true, when they
    // have all run.
    std::vector<int> order;
    for (int i = 0; i < 5; ++i)
        ServiceWorker::Instance().Post([&order, i] {
            order.push_back(i);
            return std::vector<ServiceWorker::Line> { { LogLevel::Info, "task " + std::to_string(i) } };
        });
    EXPECT_TRUE(ServiceWorker::Instance().Drain());
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_TRUE(Logged("task 4"));

    std::promise<void> release;
    // A shared future can be copied into the task, where a plain one could only be moved.
    auto released = release.get_future().share();
    ServiceWorker::Instance().Post([released] {
        released.wait_for(5s);
        return std::vector<ServiceWorker::Line> {};
    });
    EXPECT_FALSE(ServiceWorker::Instance().Drain(0.05)) << "a call that hangs does not hold the exit for ever";
    release.set_value();
    // Drained again after the release, so that no task is left over for the next test.
    EXPECT_TRUE(ServiceWorker::Instance().Drain());
}

} // namespace
} // namespace norvash
