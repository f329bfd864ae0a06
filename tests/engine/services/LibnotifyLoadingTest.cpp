#include "engine/loop/FrameLoop.h"
#include "engine/services/DesktopNotificationService.h"
#include "engine/services/LibnotifyDisplay.h"
#include "engine/services/LocalNotification.h"
#include "engine/services/NotificationChannel.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/LoadedLibraries.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string_view>

namespace norvash {
namespace {

using test::IsLoaded;

class LibnotifyLoadingTest : public test::EngineFixture {
protected:
    void TearDown() override
    {
        LibnotifyDisplay::SetLibraryNames(LibnotifyDisplay::DefaultLibraryNames());
        EngineFixture::TearDown();
    }
};

// The display opens libnotify at its first notification, and not before: making the service
// and letting a later notification wait through frames loads nothing.
TEST_F(LibnotifyLoadingTest, NothingIsLoadedBeforeTheFirstNotificationIsShown)
{
    if (LibnotifyDisplay::LibraryOpened())
        GTEST_SKIP() << "an earlier test in this process has shown a notification";
    DesktopNotificationService service(std::make_unique<LibnotifyDisplay>());
    service.Send({ "later", "text", std::chrono::system_clock::now() + std::chrono::hours(1), "c" });
    RunFrames(3);
    EXPECT_FALSE(IsLoaded("libnotify"));
    EXPECT_EQ(service.PendingCount(), 1u);
    service.TakePending();
}

// A library that cannot be opened fails each notification with the reason, as a missing
// notification service does: the service logs one line per notification and goes on, and the
// display opens the library again once it can be found.
TEST_F(LibnotifyLoadingTest, AMissingLibraryFailsEachNotificationWithTheReason)
{
    LibnotifyDisplay::SetLibraryNames({ "libnorvash-absent-notify.so.0" });
    LibnotifyDisplay display;
    std::optional<std::string> failure = display.Show({ .id = "c" }, "title", "text");
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("libnotify could not be loaded"), std::string::npos) << *failure;
    EXPECT_NE(failure->find("libnorvash-absent-notify.so.0"), std::string::npos) << *failure;

    DesktopNotificationService service(std::make_unique<LibnotifyDisplay>());
    service.Send({ "now", "text", std::chrono::system_clock::now(), "c" });
    service.Send({ "soon", "text", std::chrono::system_clock::now() + std::chrono::milliseconds(50), "c" });
    RunSeconds(0.2);
    EXPECT_EQ(service.PendingCount(), 0u);
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), "error: Notification not shown: " + *failure), 2)
        << testing::PrintToString(logLines);

    // Found again: the reason is no longer that the library is missing (without a session bus
    // the service itself is unreachable).
    test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/norvash-test-bus");
    LibnotifyDisplay::SetLibraryNames(LibnotifyDisplay::DefaultLibraryNames());
    std::optional<std::string> again = display.Show({ .id = "c" }, "title", "text");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->find("libnotify could not"), std::string::npos) << *again;
    EXPECT_TRUE(IsLoaded("libnotify"));
}

} // namespace
} // namespace norvash
