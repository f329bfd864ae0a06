/*
 * Tests the stages that let pending notifications outlive the process. TakePending empties the
 * service, Encode writes the notifications as JSON, Launch starts a detached process and feeds it
 * text, and Deliver reads such text and shows each notification at its time. The stages are tested
 * one by one, with a shell script as the launched process and a string stream as the input of
 * Deliver. Deliver waits in real time, so its delays are fractions of a second.
 */
#include "engine/services/NotificationHandOver.h"
#include "engine/services/DesktopNotificationService.h"
#include "engine/services/LocalNotification.h"
#include "engine/services/NotificationDisplay.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace norvash {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// Notes the wall-clock time of each call, so that it can be compared with the fire time.
class TimedDisplay : public NotificationDisplay {
public:
    struct Shown {
        std::string channel;
        std::string title;
        Clock::time_point at;
    };
    std::vector<Shown> shown;
    std::optional<std::string> Show(
        const NotificationChannel& channel, const std::string& title, const std::string&) override
    {
        shown.push_back({ channel.id, title, Clock::now() });
        return std::nullopt;
    }
};

// Whole milliseconds, as the notifications travel.
Clock::time_point InMs(std::chrono::milliseconds from)
{
    // The clock may tick finer than a millisecond, and the rest would be lost on the way: 12.3456
    // s would read back as 12.345 s and the comparison for equality would fail.
    return std::chrono::time_point_cast<std::chrono::milliseconds>(Clock::now() + from);
}

TEST(NotificationHandOverTest, WhatTravelsReadsBackTheSame)
{
    NotificationChannel channel { .id = "norvash_channel", .name = "Default Channel", .importance = 2 };
    // The first entry has text that JSON must escape; the second has empty strings and a time in
    // the past, which must survive as well.
    std::vector<DueNotification> sent {
        { channel, "Привет", "line\nwith \"quotes\"", InMs(5s) },
        { { .id = "other" }, "", "", InMs(-1s) },
    };
    auto read = NotificationHandOver::Decode(NotificationHandOver::Encode(sent));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].channel.id, "norvash_channel");
    EXPECT_EQ((*read)[0].channel.importance, 2);
    EXPECT_EQ((*read)[0].title, "Привет");
    EXPECT_EQ((*read)[0].text, "line\nwith \"quotes\"");
    EXPECT_EQ((*read)[0].fireTime, sent[0].fireTime);
    EXPECT_EQ((*read)[1].fireTime, sent[1].fireTime);
    // Empty text, an object instead of a list, an element that is no object, and one with fields
    // missing: each makes the whole result empty instead of a partial list.
    for (const char* bad : { "", "{}", "[1]", "[{\"title\":\"t\"}]" })
        EXPECT_FALSE(NotificationHandOver::Decode(bad)) << bad;
}

TEST(NotificationHandOverTest, DeliverShowsEachWhenItIsDueThenEnds)
{
    // Listed out of order; Deliver shows them by fire time, so the one 10 s overdue comes first
    // and at once, then those at 200 ms and 400 ms.
    std::vector<DueNotification> pending {
        { { .id = "c" }, "later", "", InMs(400ms) },
        { { .id = "c" }, "past", "", InMs(-10s) },
        { { .id = "c" }, "soon", "", InMs(200ms) },
    };
    std::istringstream input(NotificationHandOver::Encode(pending));
    TimedDisplay display;
    // Returns only after the last one has been shown, with 0 for success; input that cannot be
    // decoded gives 2.
    EXPECT_EQ(NotificationHandOver::Deliver(input, display), 0);
    ASSERT_EQ(display.shown.size(), 3u);
    EXPECT_EQ(display.shown[0].title, "past");
    EXPECT_EQ(display.shown[1].title, "soon");
    EXPECT_EQ(display.shown[2].title, "later");
    EXPECT_GE(display.shown[1].at, pending[2].fireTime);
    EXPECT_GE(display.shown[2].at, pending[0].fireTime);
    // The two seconds leave room for a slow machine.
    EXPECT_LT(display.shown[2].at, pending[0].fireTime + 2s);

    std::istringstream bad("not json");
    EXPECT_EQ(NotificationHandOver::Deliver(bad, display), 2);
}

TEST(NotificationHandOverTest, LaunchStartsADetachedProcessAndHandsItTheInput)
{
    test::TempFolder folder;
    std::filesystem::path received = folder / "received";
    std::filesystem::path parent = folder / "parent";
    // The process outlives the call, reads its input, and has init (or a subreaper) for parent.
    std::string script = "sleep 0.3; cat > '" + received.string() + ".part'; ps -o ppid= -p $$ > '" + parent.string()
        + "'; mv '" + received.string() + ".part' '" + received.string() + "'";
    // The script sleeps 300 ms first, so a call that waited for it could not return within the 250
    // ms allowed below.
    auto start = std::chrono::steady_clock::now();
    auto failure = NotificationHandOver::Launch("/bin/sh", { "-c", script }, "[the input]");
    // The message is evaluated only when the expectation fails, and then failure holds a reason to
    // print.
    EXPECT_FALSE(failure) << *failure;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 250ms) << "the call waited for the process";
    // Waits up to 100 times 50 ms, or 5 s. The script gives the file this name in its last step,
    // so once it exists both files are complete.
    for (int i = 0; i < 100 && !std::filesystem::exists(received); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(std::filesystem::exists(received));
    EXPECT_EQ(test::TempFolder::Read(received), "[the input]");
    EXPECT_NE(std::stol(test::TempFolder::Read(parent)), static_cast<long>(::getpid())) << "not this process's child";
}

class HandOverAtExitTest : public test::EngineFixture { };

TEST_F(HandOverAtExitTest, PendingOnesLeaveTheServiceInTheOrderTheyFallDue)
{
    // The service takes ownership; this pointer is kept for reading the record and is valid while
    // the service lives.
    TimedDisplay* display = new TimedDisplay();
    DesktopNotificationService service { std::unique_ptr<NotificationDisplay>(display) };
    service.RegisterChannel({ .id = "c", .name = "Channel C", .importance = 4 });
    // Hours ahead, so neither falls due during the test, and sent latest first. The one sent for
    // now is shown inside Send and is therefore not among those taken.
    service.Send({ "in two", "b", Clock::now() + 2h, "c" });
    service.Send({ "in one", "a", Clock::now() + 1h, "c" });
    service.Send({ "now", "", Clock::now(), "c" });
    std::vector<DueNotification> taken = service.TakePending();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].title, "in one");
    EXPECT_EQ(taken[1].title, "in two");
    // A taken notification carries its channel's settings and not just the id, so it can be shown
    // without this service's registrations.
    EXPECT_EQ(taken[0].channel.name, "Channel C");
    EXPECT_EQ(taken[0].channel.importance, 4);
    EXPECT_EQ(service.PendingCount(), 0u);
    RunFrames(2);
    // The one shown is "now".
    EXPECT_EQ(display->shown.size(), 1u) << "taken ones are no longer shown here";
}

} // namespace
} // namespace norvash
